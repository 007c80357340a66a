/*
 * Shows the store's channels as a searchable, selectable list, or a message in its place while
 * loading, after a failure or when nothing matches. Store changes and typing both lead to refresh,
 * which filters the records and rebuilds the rows only if the result differs from what was last
 * built. Selection is separate: a tap just reports the id through the callback, and the owner is
 * expected to answer with setSelectedId, which recolours the existing rows.
 */
#include "ui/widgets/channel_list_pane.h"

#include <QPainter>
#include <QStackedLayout>

#include "kit/veltrum_empty.h"
#include "kit/veltrum_layout.h"
#include "kit/veltrum_line_edit.h"
#include "kit/veltrum_list.h"
#include "kit/veltrum_row.h"
#include "kit/veltrum_search_field.h"
#include "kit/veltrum_theme.h"
#include "state/channels_store.h"
#include "util/labels.h"
#include "ui/detached_task.h"
#include "util/std_string.h"

namespace {
// Order counts: the same channels in another sequence are a difference, so the rows are rebuilt in
// the new order.
bool sameRecords(const QList<epg::ChannelHealth>& a, const QList<epg::ChannelHealth>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        // Trailing widgets and subtitles may read any field, so compare whole records.
        if (a[i].id() != b[i].id() || a[i].SerializeAsString() != b[i].SerializeAsString())
            return false;
    }
    return true;
}
}  // namespace

using namespace VeltrumLayout;

//   ┌ 8 [ search field ] 8 ─┐│   fixed width; 1 px separator along the right edge
//   │ row                   ││
//   │ row                   ││
//   └───────────────────────┘│
ChannelListPane::ChannelListPane(ChannelsStore* store, int width, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_search(new VeltrumSearchField)
    , m_list(new VeltrumList)
    , m_empty(new VeltrumEmpty(QString()))
{
    setFixedWidth(width);
    m_list->setAccessibleName(tr("Channels"));
    m_search->setObjectName(u"search"_qs);
    m_search->setPlaceholder(tr("Search channels"));
    // Typed or set by the screen, every change of the text lists anew.
    connect(m_search->editor(), &QLineEdit::textChanged, this, &ChannelListPane::refresh);
    auto listArea = new QWidget;
    // Holds the list and the message view, one visible at a time; shownIds and emptyMessage judge
    // by which one is current.
    m_stack = new QStackedLayout(listArea);
    m_stack->addWidget(m_list);
    m_empty->setObjectName(u"empty"_qs);
    m_stack->addWidget(m_empty);
    Column{
        Margins{0, 0, 1, 0},  // keep the separator line clear
        Column{Margins{8}, m_search},
        Grow{listArea},
    }
        .attachTo(this);

    connect(store, &BaseStore::changed, this, &ChannelListPane::refresh);
    // The signal reports only later changes, so the present state of the store is drawn here.
    refresh();
    // Entering a screen loads a list that never loaded, whether or not the change stream
    // has come up to do it.
    if (!store->loaded() && !store->loading())
        startDetached(store->reload(), QStringLiteral("loading the channels"));
}

// An id that is not listed simply leaves no row selected; it is kept, and rebuildRows applies it
// once that channel appears.
void ChannelListPane::setSelectedId(const QString& id)
{
    if (id == m_selectedId)
        return;
    m_selectedId = id;
    retint();
}

// Needs no rebuild, unlike the two setters below: the rows look the callback up when they are
// tapped.
void ChannelListPane::setOnPick(std::function<void(const QString&)> onPick)
{
    m_onPick = std::move(onPick);
}

void ChannelListPane::setSubtitle(Subtitle subtitle)
{
    m_subtitle = std::move(subtitle);
    // The records have not changed, so without this the comparison in refresh would keep rows made
    // with the old function.
    m_builtOnce = false;
    refresh();
}

void ChannelListPane::setTrailing(Trailing trailing)
{
    m_trailing = std::move(trailing);
    m_builtOnce = false;
    refresh();
}

// Matches a part of the name or the id regardless of case and keeps the store's order: " News " is
// trimmed to "news" and finds "Evening News". Blank text filters nothing.
QList<epg::ChannelHealth> ChannelListPane::visible(const QList<epg::ChannelHealth>& channels, const QString& text)
{
    const QString q = text.trimmed().toLower();
    if (q.isEmpty())
        return channels;
    QList<epg::ChannelHealth> out;
    for (const auto& channel : channels) {
        if (qstr(channel.name()).toLower().contains(q) || qstr(channel.id()).toLower().contains(q))
            out.append(channel);
    }
    return out;
}

void ChannelListPane::refresh()
{
    if (!m_store)
        return;
    // The store's error is looked at only before the first load, so a later failure does not
    // replace a list that is already there.
    if (!m_store->loaded()) {
        // A failed first load says so and offers another try; it never spins on.
        if (m_store->error() && !m_store->loading()) {
            showEmpty(m_store->error()->message(), false);
            // Set after showEmpty, which removes the previous action.
            m_empty->setAction(tr("Try again"), [this] {
                if (m_store)
                    startDetached(m_store->reload(), QStringLiteral("loading the channels"));
            });
        } else {
            showEmpty(tr("Loading…"), true);
        }
        return;
    }
    const QList<epg::ChannelHealth> shown = visible(m_store->channels(), m_search->text());
    if (shown.isEmpty()) {
        showEmpty(tr("No channel matches"), false);
    } else {
        m_stack->setCurrentWidget(m_list);
    }
    // Runs for an empty result too, so the rows and m_built keep matching the filter. A store
    // change that leaves the shown records alone keeps the existing row widgets.
    if (!m_builtOnce || !sameRecords(shown, m_built))
        rebuildRows(shown);
}

void ChannelListPane::showEmpty(const QString& message, bool loading)
{
    // Drops a "Try again" left from an earlier failure, which would otherwise stay under
    // "Loading…" or "No channel matches".
    m_empty->setAction({}, {});
    m_emptyMessage = message;
    m_empty->setMessage(message);
    m_empty->setLoading(loading);
    m_stack->setCurrentWidget(m_empty);
}

void ChannelListPane::rebuildRows(const QList<epg::ChannelHealth>& channels)
{
    m_builtOnce = true;
    m_built = channels;
    QList<QWidget*> widgets;
    m_rows.clear();
    for (const auto& channel : channels) {
        const QString id = qstr(channel.id());
        auto row =
            new VeltrumRow(labels::nameOrId(channel.name(), channel.id()), m_subtitle ? m_subtitle(channel) : QString(),
                           m_trailing ? m_trailing(channel) : nullptr);
        // The object name carries the channel id; retint and shownIds read it back from there.
        row->setObjectName(id);
        row->setSelected(id == m_selectedId);
        // The id is captured by value, because the tap comes long after the loop variable is gone.
        row->setOnTap([this, id] {
            if (m_onPick)
                m_onPick(id);
        });
        m_rows.append(row);
        widgets.append(row);
    }
    m_list->setChildren(widgets);
}

void ChannelListPane::retint()
{
    for (VeltrumRow* row : m_rows)
        row->setSelected(row->objectName() == m_selectedId);
}

QStringList ChannelListPane::shownIds() const
{
    // Rows outlive a switch to the message view, so m_rows alone does not tell what is on screen.
    if (m_stack->currentWidget() != m_list)
        return {};
    QStringList ids;
    for (const VeltrumRow* row : m_rows)
        ids << row->objectName();
    return ids;
}

QString ChannelListPane::emptyMessage() const
{
    return m_stack->currentWidget() == m_empty ? m_emptyMessage : QString();
}

void ChannelListPane::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // In a pane 240 px wide the line is at x = 239, the column that the layout's right margin of 1
    // leaves free; child widgets would paint over it otherwise.
    painter.fillRect(QRect(width() - 1, 0, 1, height()), VeltrumTheme::of(this).separator);
}
