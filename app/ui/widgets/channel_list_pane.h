#pragma once

#include <functional>

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "api/wire/channels.h"

class ChannelsStore;
class QStackedLayout;
class VeltrumEmpty;
class VeltrumList;
class VeltrumRow;
class VeltrumSearchField;

// The narrow column of channels at the left of the channel-based screens (timeline,
// sources, weekly patterns). It lists the workspace's channels in store order, with a
// search of its own (name or id, substring, case-insensitive), and leaves the meaning of a
// pick to its screen:
//
//   auto pane = new ChannelListPane(context.stores->channels(), 230);
//   pane->setSelectedId(navigation->channelId());
//   pane->setOnPick([nav](const QString& id) { nav->go(Section::timeline, id); });
//   pane->setTrailing([](const epg::ChannelHealth& c) -> QWidget* {
//       return c.conflicts() > 0 ? new VeltrumIcon(VeltrumIconRole::warning, 13) : nullptr; });
//
// It follows the store by itself. Rows are rebuilt only when the listed channels (or the
// search) change; a new selected id only retints the rows. The search text survives
// store refreshes for as long as the pane lives. Its search field and empty state carry
// the object names search and empty.
class ChannelListPane : public QWidget {
    Q_OBJECT
public:
    using Subtitle = std::function<QString(const epg::ChannelHealth&)>;
    // A small widget for the right end of a row, or nullptr for none.
    using Trailing = std::function<QWidget*(const epg::ChannelHealth&)>;

    ChannelListPane(ChannelsStore* store, int width, QWidget* parent = nullptr);

    // The channel shown as selected; "" (or an id that is not listed) selects nothing.
    void setSelectedId(const QString& id);
    QString selectedId() const { return m_selectedId; }
    void setOnPick(std::function<void(const QString&)> onPick);
    void setSubtitle(Subtitle subtitle);
    void setTrailing(Trailing trailing);

    // The ids of the listed rows, in order (empty while loading or when nothing matches).
    QStringList shownIds() const;
    QList<VeltrumRow*> rows() const { return m_rows; }
    // The message shown instead of the list, or "" while the list is shown.
    QString emptyMessage() const;

    // The store's channels that a search for `text` lists, in store order.
    static QList<epg::ChannelHealth> visible(const QList<epg::ChannelHealth>& channels, const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void rebuildRows(const QList<epg::ChannelHealth>& channels);
    void retint();
    void showEmpty(const QString& message, bool loading);

    QPointer<ChannelsStore> m_store;
    VeltrumSearchField* m_search;
    QStackedLayout* m_stack;
    VeltrumList* m_list;
    VeltrumEmpty* m_empty;
    QString m_emptyMessage;
    QList<VeltrumRow*> m_rows;
    // What the rows were built from, to tell whether a refresh must rebuild them.
    QList<epg::ChannelHealth> m_built;
    bool m_builtOnce = false;
    QString m_selectedId;
    std::function<void(const QString&)> m_onPick;
    Subtitle m_subtitle;
    Trailing m_trailing;
};
