#pragma once

#include <optional>

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "api/wire/imports.h"

class ChannelsStore;
class ImportStore;
class Navigation;
class QBoxLayout;
class VeltrumBanner;
class VeltrumLabel;

// The recent import batches beside the import screen's preview, newest as the server
// lists them, each with its programmes, channels and author; a batch can be reverted as a
// whole after an inline confirmation, and a batch of one channel opens its timeline.
// Its parts carry object names: revertNote, empty, and batch (each card, in list order).
// A card's parts carry object names too: fileName, reverted, counts, author, channels,
// revert and openTimeline, or confirm while its revert is being confirmed.
class BatchesPane : public QWidget {
    Q_OBJECT
public:
    BatchesPane(ImportStore* store, ChannelsStore* channels, Navigation* navigation, bool canChange,
                QWidget* parent = nullptr);

    void setCanChange(bool canChange);
    // Opens the revert confirmation of one batch (closing any other), or closes it.
    void showConfirmation(const std::optional<QString>& batchId);
    void revert(const epg::ImportBatch& batch);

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
