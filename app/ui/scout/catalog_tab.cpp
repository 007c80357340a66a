/*
 * Shows the feed catalogue as a sortable table and, for users who may change it, adds and removes
 * feeds. One refresh() redraws banners, buttons, question and table from the store and a few
 * members; it runs on the store's changed signal and after local state changes. addFeed() and
 * removeFeed() are coroutines that hand the store's request to runAction, whose busy step sets
 * m_busy; both refuse to begin while it is set. Removal takes two steps: the Remove button raises
 * m_confirming, and the confirm bar's accept handler starts the task.
 */
#include "ui/scout/catalog_tab.h"

#include <QVBoxLayout>

#include "kit/veltrum_banner.h"
#include "kit/veltrum_button.h"
#include "kit/veltrum_table.h"
#include "kit/veltrum_text_field.h"
#include "state/scout_store.h"
#include "ui/detached_task.h"
#include "ui/run_action.h"
#include "ui/scout/scout_texts.h"
#include "ui/widgets/confirm_bar.h"
#include "ui/widgets/filter_bar.h"
#include "util/int64.h"
#include "util/manila.h"
#include "util/std_string.h"

namespace {
using Feed = epg::CatalogFeed;
using Column = VeltrumColumn<Feed>;

// `title` is a source text marked with QT_TRANSLATE_NOOP.
Column textColumn(const char* id, const char* title, std::function<QString(const Feed&)> text)
{
    // The same text serves as cell and sort key, so a column whose text does not sort in its
    // natural order must replace sortKey afterwards, as rank, channels and scanned do below.
    Column c;
    c.id = QString::fromLatin1(id);
    c.title = CatalogTab::tr(title);
    c.cell = [text](const Feed& f, const VeltrumPalette&) { return VeltrumCell{text(f)}; };
    c.sortKey = [text](const Feed& f) { return QVariant(text(f)); };
    return c;
}

QList<Column> catalogColumns()
{
    Column site =
        textColumn("site", QT_TRANSLATE_NOOP("CatalogTab", "Site"), [](const Feed& f) { return qstr(f.site()); });
    site.flex = 2;
    Column url =
        textColumn("url", QT_TRANSLATE_NOOP("CatalogTab", "Address"), [](const Feed& f) { return qstr(f.url()); });
    url.flex = 5;
    Column variant = textColumn("variant", QT_TRANSLATE_NOOP("CatalogTab", "Region"),
                                [](const Feed& f) { return qstr(f.variant()); });
    variant.width = 100;
    Column rank = textColumn("rank", QT_TRANSLATE_NOOP("CatalogTab", "Rank"),
                             [](const Feed& f) { return QString::number(f.rank()); });
    // Sorts by number, since as text a rank of 100 would come before 56.
    rank.sortKey = [](const Feed& f) { return QVariant(f.rank()); };
    rank.width = 56;
    rank.align = Qt::AlignRight;
    Column channels = textColumn("channels", QT_TRANSLATE_NOOP("CatalogTab", "Channels"),
                                 [](const Feed& f) { return QString::number(f.channels_in_feed()); });
    channels.sortKey = [](const Feed& f) { return QVariant(f.channels_in_feed()); };
    channels.width = 76;
    channels.align = Qt::AlignRight;
    Column scanned = textColumn("scanned", QT_TRANSLATE_NOOP("CatalogTab", "Last scanned"), [](const Feed& f) {
        const auto at = int64::instant(f.last_scanned());
        return at ? manila::fmtDateTime(*at) : CatalogTab::tr("never");
    });
    scanned.sortKey = [](const Feed& f) { return QVariant(qint64(f.last_scanned().seconds())); };
    scanned.width = 130;
    Column error = textColumn("error", QT_TRANSLATE_NOOP("CatalogTab", "Last error"),
                              [](const Feed& f) { return qstr(f.last_error()); });
    error.cell = [](const Feed& f, const VeltrumPalette& p) {
        VeltrumCell cell{qstr(f.last_error())};
        cell.color = p.danger;
        return cell;
    };
    error.flex = 3;
    return {site, url, variant, rank, channels, scanned, error};
}

// Wraps the child in margins. refresh() hides the wrapper and not the child, so the margins vanish
// too and leave no gap in the column.
QWidget* inset(QWidget* child)
{
    auto box = new QWidget;
    auto layout = new QVBoxLayout(box);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->addWidget(child);
    return box;
}

VeltrumTextField* field(const QString& placeholder, int width)
{
    auto f = new VeltrumTextField;
    f->setPlaceholder(placeholder);
    f->setFixedWidth(width);
    return f;
}
}  // namespace

CatalogTab::CatalogTab(ScoutStore* store, bool canChange, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_canChange(canChange)
{
    auto column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_catalogError = new VeltrumBanner(QString(), VeltrumTone::danger);
    m_catalogError->setObjectName(u"catalogError"_qs);
    m_catalogErrorBox = inset(m_catalogError);
    column->addWidget(m_catalogErrorBox);
    // Without the right to change, the fields and buttons are never created and their pointers
    // stay null, so refresh() and addFeed() test m_canChange before using them.
    if (m_canChange) {
        m_address = field(tr("Feed address (https://...)"), 280);
        m_address->setObjectName(u"address"_qs);
        m_site = field(tr("Site"), 120);
        m_site->setObjectName(u"site"_qs);
        m_region = field(tr("Region"), 110);
        m_region->setObjectName(u"region"_qs);
        m_rank = field(tr("Rank"), 60);
        m_rank->setObjectName(u"rank"_qs);
        m_rank->setText(QStringLiteral("50"));
        for (VeltrumTextField* f : {m_address, m_site, m_region, m_rank})
            f->setOnSubmitted([this](const QString&) {
                // m_add is created only after this loop; that works because the handler reads the
                // member when the user submits, not when it is set.
                if (m_add->isEnabled())
                    startDetached(addFeed(), QStringLiteral("adding a catalogue feed"));
            });
        m_add = new VeltrumButton(tr("Add feed"));
        m_add->setObjectName(u"add"_qs);
        m_remove = new VeltrumButton(tr("Remove"), {}, VeltrumButtonKind::destructive);
        m_remove->setObjectName(u"remove"_qs);
        column->addWidget(new FilterBar({m_address, m_site, m_region, m_rank, m_add, m_remove}));
    }
    m_message = new VeltrumBanner(QString(), VeltrumTone::danger);
    m_message->setObjectName(u"message"_qs);
    m_messageBox = inset(m_message);
    column->addWidget(m_messageBox);
    m_confirm = new ConfirmBar(
        QString(), tr("Remove"), [this] { startDetached(removeFeed(), QStringLiteral("removing a catalogue feed")); },
        [this] {
            m_confirming = false;
            refresh();
        },
        true);
    m_confirm->setObjectName(u"confirm"_qs);
    m_confirmBox = inset(m_confirm);
    column->addWidget(m_confirmBox);

    m_table = new VeltrumTable;
    m_table->setObjectName(u"table"_qs);
    m_table->setMultiSelect(false);
    m_table->setInitialSort(QStringLiteral("rank"), true);
    m_table->setOnSelectionChanged([this](QStringList keys) {
        m_selected = std::move(keys);
        // A new selection withdraws an open question, so a confirmation meant for one feed does
        // not carry over to another.
        m_confirming = false;
        refresh();
    });
    column->addWidget(m_table, 1);

    if (store)
        connect(store, &BaseStore::changed, this, &CatalogTab::refresh);
    refresh();
}

// Looks the first selected id up in the store's present catalogue on each call, so a feed that has
// left the catalogue gives nullopt even while its id is still in m_selected. The result is a copy,
// which stays valid when the catalogue is replaced.
std::optional<epg::CatalogFeed> CatalogTab::selectedFeed() const
{
    if (!m_store || m_selected.isEmpty())
        return std::nullopt;
    for (const Feed& feed : m_store->catalog())
        if (qstr(feed.id()) == m_selected.first())
            return feed;
    return std::nullopt;
}

void CatalogTab::refresh()
{
    if (!m_store)
        return;
    const ScoutStore& store = *m_store;
    // An unavailable catalogue is told through the table's empty text below, so its error is not
    // shown as a banner as well.
    const bool showCatalogError = store.catalogError().has_value() && !store.unavailable();
    m_catalogErrorBox->setVisible(showCatalogError);
    if (showCatalogError)
        m_catalogError->setMessage(store.catalogError()->message());

    const std::optional<Feed> feed = selectedFeed();
    if (m_canChange) {
        m_add->setOnPressed(store.unavailable() ? std::function<void()>() : [this] {
            startDetached(addFeed(), QStringLiteral("adding a catalogue feed"));
        });
        // m_busy covers both actions; an open question marks the busy one as a removal, so Add
        // does not show it.
        m_add->setBusy(m_busy && !m_confirming);
        m_remove->setOnPressed(feed && !m_busy ? std::function<void()>([this] {
            m_confirming = true;
            refresh();
        })
                                               : std::function<void()>());
    }
    m_messageBox->setVisible(m_messageText.has_value());
    if (m_messageText)
        m_message->setMessage(*m_messageText);
    // Needs the feed as well as the flag: if the selected feed disappears from the catalogue, the
    // question goes with it.
    m_confirmBox->setVisible(m_confirming && feed);
    if (feed) {
        const QString name = feed->site().empty() ? qstr(feed->url()) : qstr(feed->site());
        m_confirm->setText(tr("Remove %1 from the catalogue? Proposals it already made stay.").arg(name));
    }
    m_confirm->setBusy(m_busy);

    m_table->setEmptyText(store.unavailable() ? tr("The catalogue is not available on this server yet.")
                                              : tr("The catalogue is empty"));
    VeltrumTableRows<Feed> rows;
    rows.columns = catalogColumns();
    rows.rows = store.catalog();
    rows.rowKey = [](const Feed& f) { return qstr(f.id()); };
    m_table->setRows(std::move(rows));
    // Comes after setRows() and uses the same ids as rowKey, so the selection is put back on the
    // new rows.
    m_table->setSelected(m_selected);
}

// Checks the input in order, address then rank, and stops at the first fault with a message; no
// request is made until both parse.
QCoro::Task<> CatalogTab::addFeed()
{
    if (!m_store || m_busy || !m_canChange)
        co_return;
    const QString address = m_address->text().trimmed();
    const std::optional<QString> host = scout::feedHost(address);
    if (!host) {
        m_messageText = tr("Enter the feed address, starting with http:// or https://.");
        refresh();
        co_return;
    }
    const std::optional<int> rank = scout::parseRank(m_rank->text());
    if (!rank) {
        m_messageText = tr("Rank is a whole number, lower is preferred.");
        refresh();
        co_return;
    }
    m_messageText.reset();
    const QString site = m_site->text().trimmed().isEmpty() ? *host : m_site->text().trimmed();
    ActionSteps steps;
    steps.busy = [this](bool busy) {
        m_busy = busy;
        refresh();
    };
    // Only stores the text; a later refresh(), such as the one in the busy step, draws it.
    steps.show = [this](const ApiError& error) { m_messageText = error.message(); };
    QCoro::Task<std::optional<Attempt<Feed>>> adding =
        runAction(this, m_store->addFeed(address, site, m_region->text().trimmed(), *rank), std::move(steps));
    const std::optional<Attempt<Feed>> added = co_await std::move(adding);
    // After a failure the fields keep their text for another try. After success the rank is kept,
    // so a series of feeds can be added with the same one.
    if (added && added->ok()) {
        m_address->setText(QString());
        m_site->setText(QString());
        m_region->setText(QString());
    }
}

// Takes the feed that is selected when the task begins and keeps its own copy across the wait, so
// a later selection or catalogue change does not alter what is removed.
QCoro::Task<> CatalogTab::removeFeed()
{
    const std::optional<Feed> feed = selectedFeed();
    if (!m_store || !feed || m_busy)
        co_return;
    ActionSteps steps;
    steps.busy = [this](bool busy) {
        m_busy = busy;
        if (!busy)
            m_confirming = false;
        refresh();
    };
    steps.subject = tr("This feed");
    // After a conflict the user may ask for the catalogue as the server has it now.
    steps.reload = [store = m_store] {
        if (store)
            startDetached(store->reloadCatalog(), QStringLiteral("reloading the catalogue"));
    };
    QCoro::Task<std::optional<Attempt<>>> removing = runAction(this, m_store->removeFeed(*feed), std::move(steps));
    const std::optional<Attempt<>> removed = co_await std::move(removing);
    if (removed && removed->ok()) {
        m_selected.clear();
        refresh();
    }
}
