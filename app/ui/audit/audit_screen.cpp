#include "ui/audit/audit_screen.h"

#include <QHBoxLayout>
#include <QStackedLayout>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "kit/veltrum_banner.h"
#include "kit/veltrum_button.h"
#include "kit/veltrum_empty.h"
#include "kit/veltrum_label.h"
#include "kit/veltrum_nav_bar.h"
#include "kit/veltrum_scaffold.h"
#include "kit/veltrum_select.h"
#include "kit/veltrum_split_pane.h"
#include "kit/veltrum_table.h"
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
#include "ui/widgets/filter_bar.h"
#include "util/int64.h"
#include "util/manila.h"

namespace {
const ScreenRegistration registration(Section::audit, [](const AppContext& context) -> QWidget* {
    return new AuditScreen(context.stores->audit(), context.commands);
});

using Entry = epg::AuditEntry;
using Column = VeltrumColumn<Entry>;

QString str(const std::string& s)
{
    return QString::fromStdString(s);
}

Column textColumn(const QString& id, const QString& title, int flex, std::function<QString(const Entry&)> text)
{
    Column column;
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

QList<Column> auditColumns(int idWidth)
{
    QList<Column> columns;
    Column id;
    id.id = QStringLiteral("id");
    id.title = QStringLiteral("#");
    id.cell = [](const Entry& e, const VeltrumPalette&) { return VeltrumCell{QString::number(e.id())}; };
    id.sortKey = [](const Entry& e) { return QVariant(qint64(e.id())); };
    id.width = idWidth;
    id.align = Qt::AlignRight;
    columns << id;

    Column time;
    time.id = QStringLiteral("time");
    time.title = QStringLiteral("Time (Manila)");
    time.cell = [](const Entry& e, const VeltrumPalette&) {
        const auto at = int64::instant(e.time());
        return VeltrumCell{at ? manila::fmtDateTime(*at) : QString()};
    };
    time.sortKey = [](const Entry& e) { return QVariant(qint64(e.time().seconds())); };
    time.flex = 3;
    columns << time;

    columns << textColumn(QStringLiteral("user"), QStringLiteral("User"), 2, [](const Entry& e) { return str(e.user()); });
    columns << textColumn(QStringLiteral("action"), QStringLiteral("Action"), 2,
                          [](const Entry& e) { return str(e.action()); });
    columns << textColumn(QStringLiteral("type"), QStringLiteral("Object"), 2,
                          [](const Entry& e) { return str(e.object_type()); });
    columns << textColumn(QStringLiteral("oid"), QStringLiteral("Id"), 3,
                          [](const Entry& e) { return str(e.object_id()); });
    return columns;
}
}  // namespace

const QList<std::pair<QString, QString>>& AuditScreen::objectTypes()
{
    static const QList<std::pair<QString, QString>> types = {
        {QString(), QStringLiteral("Any object")},
        {QStringLiteral("channel"), QStringLiteral("Channel")},
        {QStringLiteral("event"), QStringLiteral("Event")},
        {QStringLiteral("revision"), QStringLiteral("Revision")},
        {QStringLiteral("source"), QStringLiteral("Source")},
        {QStringLiteral("proposal"), QStringLiteral("Proposal")},
        {QStringLiteral("batch"), QStringLiteral("Import batch")},
        {QStringLiteral("pattern"), QStringLiteral("Pattern")},
        {QStringLiteral("scout_run"), QStringLiteral("Scout run")},
    };
    return types;
}

AuditScreen::AuditScreen(AuditStore* store, AppCommands* commands, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_commands(commands)
{
    m_refresh = new VeltrumButton;
    m_refresh->setIconRole(VeltrumIconRole::refresh);
    m_navBar = new VeltrumNavBar(QStringLiteral("Audit"), QString(), {m_refresh});

    m_user = new VeltrumTextField;
    m_user->setPlaceholder(QStringLiteral("User"));
    m_user->setFixedWidth(160);
    m_user->setOnSubmitted([this](const QString&) { apply(); });
    m_type = new VeltrumSelect(150);
    VeltrumSelect::Options options;
    for (const auto& [value, label] : objectTypes())
        options.append({value, label});
    m_type->setOptions(options);
    m_type->setPlaceholder(QStringLiteral("Choose"));
    m_type->setValue(m_typeValue);
    // An object type applies at once; the text fields wait for Apply or Return.
    m_type->setOnChanged([this](const QVariant& value) {
        m_typeValue = value.toString();
        m_type->setValue(m_typeValue);
        apply();
    });
    m_objectId = new VeltrumTextField;
    m_objectId->setPlaceholder(QStringLiteral("Object id"));
    m_objectId->setFixedWidth(200);
    m_objectId->setOnSubmitted([this](const QString&) { apply(); });
    m_apply = new VeltrumButton(QStringLiteral("Apply"), [this] { apply(); });
    auto filterBar = new FilterBar({m_user, m_type, m_objectId, m_apply});

    m_error = new VeltrumBanner(QString(), VeltrumTone::danger);
    m_errorBox = new QWidget;
    auto errorLayout = new QVBoxLayout(m_errorBox);
    errorLayout->setContentsMargins(12, 8, 12, 0);
    errorLayout->addWidget(m_error);

    m_table = new VeltrumTable;
    m_table->setMultiSelect(false);
    m_table->setInitialSort(QStringLiteral("id"), false);
    m_table->setOnSelectionChanged([this](QStringList keys) {
        m_selected = std::move(keys);
        m_table->setSelected(m_selected);
        refreshDetail();
    });
    m_loadMore = new VeltrumButton(QStringLiteral("Load more"), [this] {
        if (m_store)
            startDetached(m_store->loadMore(), QStringLiteral("loading more audit entries"));
    });
    m_loadMoreBox = new QWidget;
    auto loadMoreLayout = new QHBoxLayout(m_loadMoreBox);
    loadMoreLayout->setContentsMargins(12, 8, 12, 8);
    loadMoreLayout->addWidget(m_loadMore);
    loadMoreLayout->addStretch(1);
    auto listSide = new QWidget;
    // Beside the detail the flexible columns keep about 60 px a share, so actions such as
    // "revision.accept" read in full at the usual window size.
    int flex = 0;
    for (const Column& column : auditColumns(0))
        flex += column.width ? 0 : column.flex;
    listSide->setMinimumWidth(idColumnWidth({}, VeltrumTheme::of(m_table)) + flex * 60
                              + m_table->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    auto listColumn = new QVBoxLayout(listSide);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    listColumn->addWidget(m_table, 1);
    listColumn->addWidget(m_loadMoreBox);

    auto detailSide = new QWidget;
    m_detailStack = new QStackedLayout(detailSide);
    m_detailEmpty = new VeltrumEmpty(QStringLiteral("Select an entry to see what changed"));
    m_detailStack->addWidget(m_detailEmpty);
    m_headline = new VeltrumLabel(QString(), VeltrumTextRole::headline);
    m_headline->setWordWrap(true);
    // The JSON as the server wrote it, in the platform's fixed font.
    m_json = new JsonText;
    m_detailContent = new QWidget;
    auto detailColumn = new QVBoxLayout(m_detailContent);
    detailColumn->setContentsMargins(16, 16, 16, 16);
    detailColumn->setSpacing(10);
    detailColumn->addWidget(m_headline);
    detailColumn->addWidget(m_json, 1);
    m_detailStack->addWidget(m_detailContent);

    auto split = new VeltrumSplitPane(listSide, detailSide, 420, 320);
    auto body = new QWidget;
    auto column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(filterBar);
    column->addWidget(m_errorBox);
    column->addWidget(split, 1);

    auto layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new VeltrumScaffold(m_navBar, body));

    connect(store, &BaseStore::changed, this, &AuditScreen::refresh);
    if (m_commands)
        m_commands->bind(Cmd::refresh, this, [this] { apply(); });
    refresh();
    // After the first frame: the first page with whatever filters the store holds.
    QTimer::singleShot(0, this, [this] {
        if (m_store)
            startDetached(m_store->reload(), QStringLiteral("loading the audit trail"));
    });
}

AuditScreen::~AuditScreen()
{
    if (m_commands)
        m_commands->unbind(Cmd::refresh, this);
}

void AuditScreen::apply()
{
    if (!m_store)
        return;
    m_store->setFilters(m_user->text(), m_typeValue, m_objectId->text());
    startDetached(m_store->reload(), QStringLiteral("loading the audit trail"));
}

std::optional<epg::AuditEntry> AuditScreen::selectedEntry() const
{
    if (!m_store || m_selected.isEmpty())
        return std::nullopt;
    for (const auto& entry : m_store->entries()) {
        if (m_selected.contains(QString::number(entry.id())))
            return entry;
    }
    return std::nullopt;
}

bool AuditScreen::detailIsEmpty() const
{
    return m_detailStack->currentWidget() == m_detailEmpty;
}

void AuditScreen::refresh()
{
    if (!m_store)
        return;
    const AuditStore& store = *m_store;
    m_navBar->setSubtitle(QString::number(store.entries().size()) + QStringLiteral(" entries loaded"));
    if (store.loading())
        m_refresh->setOnPressed({});
    else
        m_refresh->setOnPressed([this] { apply(); });

    m_errorBox->setVisible(store.error().has_value());
    if (store.error())
        m_error->setMessage(store.error()->message());

    VeltrumTableRows<Entry> spec;
    spec.columns = auditColumns(idColumnWidth(store.entries(), VeltrumTheme::of(m_table)));
    spec.rows = store.entries();
    spec.rowKey = [](const Entry& e) { return QString::number(e.id()); };
    m_table->setRows(std::move(spec));
    m_table->setSelected(m_selected);
    m_table->setEmptyText(store.loading() ? QStringLiteral("Loading…") : QStringLiteral("No entries"));

    m_loadMoreBox->setVisible(store.nextPageToken().has_value());
    m_loadMore->setBusy(store.loading());
    refreshDetail();
}

void AuditScreen::refreshDetail()
{
    const std::optional<Entry> entry = selectedEntry();
    if (!entry) {
        m_detailStack->setCurrentWidget(m_detailEmpty);
        return;
    }
    m_headline->setText(str(entry->action()) + QLatin1Char(' ') + str(entry->object_type()) + QLatin1Char(' ')
                        + str(entry->object_id()));
    m_json->setJson(entry->detail_json().empty() ? QStringLiteral("(no detail)") : str(entry->detail_json()));
    m_detailStack->setCurrentWidget(m_detailContent);
}
