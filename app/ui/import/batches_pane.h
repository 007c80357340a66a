#pragma once

#include <optional>

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "api/wire.h"

class ChannelsStore;
class ConfirmBar;
class ImportStore;
class Navigation;
class QBoxLayout;
class VeltrumBanner;
class VeltrumButton;
class VeltrumLabel;

// The recent import batches beside the import screen's preview, newest as the server
// lists them, each with its programmes, channels and author; a batch can be reverted as a
// whole after an inline confirmation, and a batch of one channel opens its timeline.
class BatchesPane : public QWidget {
    Q_OBJECT
public:
    BatchesPane(ImportStore* store, ChannelsStore* channels, Navigation* navigation, bool canChange,
                QWidget* parent = nullptr);

    void setCanChange(bool canChange);
    // Opens the revert confirmation of one batch (closing any other), or closes it.
    void showConfirmation(const std::optional<QString>& batchId);
    void revert(const epg::ImportBatch& batch);

    VeltrumBanner* noteBanner() const { return m_note; }
    VeltrumLabel* emptyLabel() const { return m_empty; }
    // One card per batch, in list order.
    QList<QWidget*> cards() const { return m_cards; }
    // The card's buttons and texts by object name: "revert", "openTimeline", "confirm",
    // "fileName", "counts", "author", "channels", "reverted".
    static QWidget* part(QWidget* card, const QString& name);

    // "A, B, C, D and 2 more": the first four channels by display name.
    static QString channelsText(const epg::ImportBatch& batch, const ChannelsStore* channels);

private:
    void refresh();
    QWidget* makeCard(const epg::ImportBatch& batch);
    QCoro::Task<> runRevert(epg::ImportBatch batch);

    QPointer<ImportStore> m_store;
    QPointer<ChannelsStore> m_channels;
    QPointer<Navigation> m_navigation;
    bool m_canChange;
    std::optional<QString> m_confirmId;
    bool m_reverting = false;
    QString m_noteText;
    // What the cards were built from; an unchanged signature keeps them.
    QString m_built;

    VeltrumBanner* m_note;
    VeltrumLabel* m_empty;
    QBoxLayout* m_list;
    QList<QWidget*> m_cards;
};
