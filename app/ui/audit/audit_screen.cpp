/*
 * Builds the audit section: filter fields above a split pane with the entry table on one side and
 * the selected entry's JSON on the other. The fields go through apply() into the store, which then
 * reloads; the store's changed signal comes back to refresh(), which redraws the table, the error
 * box and the detail from what the store holds. The selection is kept here as row keys, the
 * decimal text of entry ids, and is looked up afresh at each redraw. The store is held weakly, so
 * code that runs after construction checks that it still exists.
 */
#include "ui/audit/audit_screen.h"

#include <QStackedLayout>
#include <QTimer>
#include <cmath>

#include "kit/veltrum_banner.h"
#include "kit/veltrum_button.h"
#include "kit/veltrum_empty.h"
#include "kit/veltrum_label.h"
#include "kit/veltrum_layout.h"
#include "kit/veltrum_nav_bar.h"
#include "kit/veltrum_scaffold.h"
#include "kit/veltrum_select.h"
#include "kit/veltrum_split_pane.h"
#include "kit/veltrum_table.h"
#include "kit/veltrum_table_width.h"
#include "kit/veltrum_text.h"
#include "kit/veltrum_text_field.h"
#include "kit/veltrum_theme.h"
#include "state/app_commands.h"
#include "state/audit_store.h"
#include "state/workspace_scope.h"
#include "ui/app_context.h"
#include "ui/audit/json_text.h"
#include "ui/detached_task.h"
#include "ui/screen_registry.h"
#include "ui/widgets/banner_box.h"
#include "ui/widgets/filter_bar.h"
#include "ui/widgets/refresh_button.h"
#include "util/int64.h"
#include "util/manila.h"
#include "util/std_string.h"

namespace {
// The scope is asked for the store when the factory runs, so a new screen gets the store that is
// current then, a placeholder while signed out.
const ScreenRegistration registration(Section::audit, [](const AppContext& context) -> QWidget* {
    return new AuditScreen(context.stores->audit(), context.commands);
});

using Entry = epg::AuditEntry;
using AuditColumn = VeltrumColumn<Entry>;

// One function supplies both the cell and the sort key, so the column sorts by exactly the text it
// shows. Each lambda keeps its own copy of the function, since both are called long after this
// returns.
AuditColumn textColumn(const QString& id, const QString& title, int flex, std::function<QString(const Entry&)> text)
{
    AuditColumn column;
    column.id = id;
    column.title = title;
    column.cell = [text](const Entry& e, const VeltrumPalette&) { return VeltrumCell{text(e)}; };
    column.sortKey = [text](const Entry& e) { return QVariant(text(e)); };
    column.flex = flex;
    return column;
}

// The "#" column is at least 60 px and grows to the widest id loaded: the server hands out
// ids above 2^32, ten digits and more, which 60 px would cut.
int idColumnWidth(const QList<Entry>& entries, const VeltrumPalette& palette)
{
    // With digits 7 px wide, a ten-digit id measures 70 and gives 86, while a five-digit one gives
    // 51 and is raised to 60. An empty list leaves no text to measure and also ends at 60.
    constexpr int minimum = 60;
    constexpr int padding = 2 * 8;
    QString widest;
    for (const Entry& e : entries) {
        const QString text = QString::number(e.id());
        if (text.size() > widest.size())
            widest = text;
    }
    // Every digit takes the same width, so the longest text is the widest.
    return std::max(minimum, int(std::ceil(VeltrumText::body(palette).width(widest))) + padding);
}

QList<AuditColumn> auditColumns(int idWidth)
{
    QList<AuditColumn> columns;
    AuditColumn id;
    id.id = QStringLiteral("id");
    id.title = AuditScreen::tr("#");
    id.cell = [](const Entry& e, const VeltrumPalette&) { return VeltrumCell{QString::number(e.id())}; };
    // Sorts as a number; as text, 10 would come before 9.
    id.sortKey = [](const Entry& e) { return QVariant(qint64(e.id())); };
    id.width = idWidth;
    id.align = Qt::AlignRight;
    columns << id;

    AuditColumn time;
    time.id = QStringLiteral("time");
    time.title = AuditScreen::tr("Time (Manila)");
    time.cell = [](const Entry& e, const VeltrumPalette&) {
        // A time that yields no instant shows as a blank cell.
        const auto at = int64::instant(e.time());
        return VeltrumCell{at ? manila::fmtDateTime(*at) : QString()};
    };
    // Sorts on the raw seconds, not on the formatted text, so the order does not depend on the
    // date format. Entries within the same second compare equal here.
    time.sortKey = [](const Entry& e) { return QVariant(qint64(e.time().seconds())); };
    time.flex = 3;
    columns << time;

    columns << textColumn(QStringLiteral("user"), AuditScreen::tr("User"), 2,
                          [](const Entry& e) { return qstr(e.user()); });
    columns << textColumn(QStringLiteral("action"), AuditScreen::tr("Action"), 2,
                          [](const Entry& e) { return qstr(e.action()); });
    columns << textColumn(QStringLiteral("type"), AuditScreen::tr("Object"), 2,
                          [](const Entry& e) { return qstr(e.object_type()); });
    columns << textColumn(QStringLiteral("oid"), AuditScreen::tr("Id"), 3,
                          [](const Entry& e) { return qstr(e.object_id()); });
    return columns;
}
}  // namespace

// The first value of each pair is what goes to the store as the filter, the second is only shown.
// The list is built once, on the first call, so the labels keep the language in force at that
// moment.
const QList<std::pair<QString, QString>>& AuditScreen::objectTypes()
{
    static const QList<std::pair<QString, QString>> types = {
        {QString(), tr("Any object")},
        {QStringLiteral("channel"), tr("Channel")},
        {QStringLiteral("event"), tr("Event")},
        {QStringLiteral("revision"), tr("Revision")},
        {QStringLiteral("source"), tr("Source")},
        {QStringLiteral("proposal"), tr("Proposal")},
        {QStringLiteral("batch"), tr("Import batch")},
        {QStringLiteral("pattern"), tr("Pattern")},
        {QStringLiteral("scout_run"), tr("Scout run")},
    };
    return types;
}

using namespace VeltrumLayout;

AuditScreen::AuditScreen(AuditStore* store, AppCommands* commands, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_commands(commands)
{
    m_refresh = new RefreshButton([this] { apply(); });
    m_refresh->setObjectName(u"refresh"_qs);
    m_navBar = new VeltrumNavBar(tr("Audit"), QString(), {m_refresh});
    m_navBar->setObjectName(u"navBar"_qs);

    m_user = new VeltrumTextField;
    m_user->setObjectName(u"user"_qs);
    m_user->setPlaceholder(tr("User"));
    m_user->setFixedWidth(160);
    m_user->setOnSubmitted([this](const QString&) { apply(); });
    // The filters live in the store: on entering the section again the fields show the
    // ones the next reload sends, never filters the user cannot see.
    m_user->setText(store->user());
    // apply() takes the object type from m_typeValue and not from the select, so the two must
    // start out equal.
    m_typeValue = store->objectType();
    m_type = new VeltrumSelect(150);
    m_type->setObjectName(u"objectType"_qs);
    m_type->setAccessibleName(tr("Object type"));
    VeltrumSelect::Options options;
    for (const auto& [value, label] : objectTypes())
        options.append({value, label});
    m_type->setOptions(options);
    m_type->setPlaceholder(tr("Choose"));
    m_type->setValue(m_typeValue);
    // An object type applies at once; the text fields wait for Apply or Return.
    m_type->setOnChanged([this](const QVariant& value) {
        // The value is stored before apply() reads it, and handed back to the select so that both
        // agree. Because apply() sends every field, text typed but not yet submitted goes out with
        // the new type.
        m_typeValue = value.toString();
        m_type->setValue(m_typeValue);
        apply();
    });
    m_objectId = new VeltrumTextField;
    m_objectId->setObjectName(u"objectId"_qs);
    m_objectId->setPlaceholder(tr("Object id"));
    m_objectId->setFixedWidth(200);
    m_objectId->setOnSubmitted([this](const QString&) { apply(); });
    m_objectId->setText(store->objectId());
    m_apply = new VeltrumButton(tr("Apply"), [this] { apply(); });
    m_apply->setObjectName(u"apply"_qs);
    auto filterBar = new FilterBar({m_user, m_type, m_objectId, m_apply});

    m_error = new BannerBox;
    m_error->setObjectName(u"error"_qs);

    m_table = new VeltrumTable;
    m_table->setObjectName(u"table"_qs);
    m_table->setMultiSelect(false);
    m_table->setInitialSort(QStringLiteral("id"), false);
    m_table->setOnSelectionChanged([this](QStringList keys) {
        // The keys are stored first because refreshDetail() finds its entry through m_selected.
        // They are also what refresh() uses to restore the selection after the rows are replaced.
        m_selected = std::move(keys);
        m_table->setSelected(m_selected);
        refreshDetail();
    });
    m_loadMore = new VeltrumButton(tr("Load more"), [this] {
        if (m_store)
            startDetached(m_store->loadMore(), QStringLiteral("loading more audit entries"));
    });
    m_loadMore->setObjectName(u"loadMore"_qs);
    // The button sits in a box of its own so that refresh() can hide the whole row, margins
    // included, when there is no further page.
    m_loadMoreBox = Row{Margins{12, 8, 12, 8}, m_loadMore, Stretch{}}.widget();
    QWidget* listSide = Column{Grow{m_table}, m_loadMoreBox}.widget();
    // Beside the detail the flexible columns keep about 60 px a share, so actions such as
    // "revision.accept" read in full at the usual window size.
    listSide->setMinimumWidth(
        veltrumTableMinimumWidth(m_table, auditColumns(idColumnWidth({}, VeltrumTheme::of(m_table))), 60));

    auto detailSide = new QWidget;
    m_detailStack = new QStackedLayout(detailSide);
    m_detailEmpty = new VeltrumEmpty(tr("Select an entry to see what changed"));
    m_detailStack->addWidget(m_detailEmpty);
    m_headline = new VeltrumLabel(QString(), VeltrumTextRole::headline);
    m_headline->setObjectName(u"detailHeadline"_qs);
    m_headline->setWordWrap(true);
    // The JSON as the server wrote it, in the platform's fixed font.
    m_json = new JsonText;
    m_json->setObjectName(u"detailText"_qs);
    m_detailContent = Column{Margins{16}, Spacing{10}, m_headline, Grow{m_json}}.widget();
    m_detailStack->addWidget(m_detailContent);

    auto split = new VeltrumSplitPane(listSide, detailSide, 420, 320);
    QWidget* body = Column{filterBar, m_error, Grow{split}}.widget();
    Column{new VeltrumScaffold(m_navBar, body)}.attachTo(this);

    // Connected only after all widgets exist, because refresh() touches the table, the banner box
    // and the detail stack without null checks.
    connect(store, &BaseStore::changed, this, &AuditScreen::refresh);
    if (m_commands)
        m_commands->bind(Cmd::refresh, this, [this] { apply(); });
    // Draws at once what the store already holds, so entries from an earlier visit are visible
    // before the reload answers.
    refresh();
    // After the first frame: the first page with whatever filters the store holds.
    QTimer::singleShot(0, this, [this] {
        if (m_store)
            startDetached(m_store->reload(), QStringLiteral("loading the audit trail"));
    });
}

void AuditScreen::apply()
{
    if (!m_store)
        return;
    // The filters must be set before reload(), which takes no arguments and so works from what the
    // store holds.
    m_store->setFilters(m_user->text(), m_typeValue, m_objectId->text());
    startDetached(m_store->reload(), QStringLiteral("loading the audit trail"));
}

// Returns a copy, so the result stays usable when the store later replaces its entries. It is
// empty without a store, without a selection, or when the selected id is not among the loaded
// entries.
std::optional<epg::AuditEntry> AuditScreen::selectedEntry() const
{
    if (!m_store || m_selected.isEmpty())
        return std::nullopt;
    for (const auto& entry : m_store->entries()) {
        // Must format the id exactly as rowKey in refresh() does, or a selected row would never
        // find its entry.
        if (m_selected.contains(QString::number(entry.id())))
            return entry;
    }
    return std::nullopt;
}

bool AuditScreen::detailIsEmpty() const
{
    return m_detailStack->currentWidget() == m_detailEmpty;
}

// Runs on each change of the store and once from the constructor. It reads everything anew and
// keeps no record of what changed, so it can be called at any time after construction.
void AuditScreen::refresh()
{
    if (!m_store)
        return;
    const AuditStore& store = *m_store;
    m_navBar->setSubtitle(tr("%1 entries loaded").arg(store.entries().size()));
    m_refresh->setLoading(store.loading());
    m_error->setError(store.error());

    VeltrumTableRows<Entry> spec;
    // The columns are rebuilt each time because the id width depends on the entries: a further
    // page may bring a longer id.
    spec.columns = auditColumns(idColumnWidth(store.entries(), VeltrumTheme::of(m_table)));
    spec.rows = store.entries();
    spec.rowKey = [](const Entry& e) { return QString::number(e.id()); };
    m_table->setRows(std::move(spec));
    // m_selected is not pruned when a reload leaves the selected entry out. The detail then turns
    // empty, and the entry is selected again if a later load brings it back.
    m_table->setSelected(m_selected);
    m_table->setEmptyText(store.loading() ? tr("Loading…") : tr("No entries"));

    // The presence of a token, not the number of entries, tells whether there is another page.
    m_loadMoreBox->setVisible(store.nextPageToken().has_value());
    m_loadMore->setBusy(store.loading());
    refreshDetail();
}

// Called for a new selection and for new store contents alike, since either can change which entry
// is found.
void AuditScreen::refreshDetail()
{
    const std::optional<Entry> entry = selectedEntry();
    if (!entry) {
        m_detailStack->setCurrentWidget(m_detailEmpty);
        return;
    }
    // An accepted revision with id 42 reads "revision.accept revision 42".
    m_headline->setText(qstr(entry->action()) + QLatin1Char(' ') + qstr(entry->object_type()) + QLatin1Char(' ')
                        + qstr(entry->object_id()));
    // An empty detail gets a placeholder text, so a blank pane is not mistaken for one still
    // loading.
    m_json->setJson(entry->detail_json().empty() ? tr("(no detail)") : qstr(entry->detail_json()));
    m_detailStack->setCurrentWidget(m_detailContent);
}
