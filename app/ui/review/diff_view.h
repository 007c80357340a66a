#pragma once

#include <QList>
#include <QPointer>
#include <QScrollArea>

#include "api/wire/revisions.h"

class DiffSection;
class QBoxLayout;
class ReviewStore;
class VeltrumBanner;
class VeltrumIcon;
class VeltrumLabel;

// What one revision would do to its channel's guide: who sent it and when, how much it
// changes, the server's checks, and the programmes it adds, changes and removes as the
// server paired them. The header comes from the revision itself; the diff is loaded
// through the store after the first frame, with its loading and failure states.
// Its parts carry object names: title, caption, summary, checks, note, loading and diffError.
class DiffView : public QScrollArea {
    Q_OBJECT
public:
    DiffView(epg::Revision revision, QString channelName, ReviewStore* store, QWidget* parent = nullptr);

    qint64 revisionId() const { return m_revision.id(); }
    // A newer record of the same revision (after a reload) or a new channel name.
    void setRevision(epg::Revision revision, QString channelName);

    DiffSection* added() const { return m_added; }
    DiffSection* changed() const { return m_changed; }
    DiffSection* removed() const { return m_removed; }

private:
    void refreshHeader();
    void refreshDiff();
    void showDiff(const epg::RevisionDiff& diff);

    epg::Revision m_revision;
    QString m_channelName;
    QPointer<ReviewStore> m_store;
    bool m_diffShown = false;

    VeltrumLabel* m_title;
    VeltrumLabel* m_caption;
    VeltrumLabel* m_summary;
    QWidget* m_checks;
    QBoxLayout* m_checkRows;
    QList<std::pair<VeltrumIcon*, bool>> m_checkIcons;
    VeltrumLabel* m_note;
    QWidget* m_loading;
    VeltrumBanner* m_error;
    DiffSection* m_added;
    DiffSection* m_changed;
    DiffSection* m_removed;
};
