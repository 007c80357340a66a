/*
 * Lets the person probe a feed, pick one of its channels and add it as a source. probe() hands the
 * address to the store; the store's changed signal runs refresh(), which shows the busy state, the
 * probe's error or, through refreshTable(), the channels found. Picking a row fills m_selected,
 * and that gives the Add button its action. add() starts addSelected(), which sends the record
 * from draftSource() and closes the sheet on success, or shows the error and stays open.
 */
#include "ui/sources/add_source_sheet.h"

#include <cmath>

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "kit/veltrum_banner.h"
#include "kit/veltrum_button.h"
#include "kit/veltrum_form_row.h"
#include "kit/veltrum_label.h"
#include "kit/veltrum_overlay.h"
#include "kit/veltrum_segmented.h"
#include "kit/veltrum_sheet.h"
#include "kit/veltrum_table.h"
#include "kit/veltrum_text_field.h"
#include "state/sources_store.h"
#include "ui/detached_task.h"
#include "ui/run_action.h"
#include "ui/sources/card_frame.h"
#include "ui/sources/feed_address.h"
#include "ui/widgets/error_dialogs.h"
#include "util/labels.h"
#include "util/std_string.h"

namespace sources {

namespace {
constexpr int kLabelWidth = 110;
constexpr int kTableHeight = 240;
// These are the segment values and also the kind written into the source record. m_kind starts in
// the header as the same text as kXmltv, so the two must be changed together.
const QString kXmltv = QStringLiteral("xmltv");
const QString kJson = QStringLiteral("json-api");

using Probed = epg::ProbeChannel;

// A column's cell makes the text shown and its sortKey the value compared: events and hours sort
// as numbers, so 9 comes before 10, though their cells are strings.
QList<VeltrumColumn<Probed>> probedColumns()
{
    VeltrumColumn<Probed> name;
    name.id = QStringLiteral("name");
    name.title = QCoreApplication::translate("sources", "Feed channel");
    name.cell = [](const Probed& c, const VeltrumPalette&) {
        return VeltrumCell{labels::nameOrId(c.name(), c.feed_channel_id())};
    };
    name.sortKey = [](const Probed& c) { return QVariant(qstr(c.name())); };
    name.flex = 3;

    VeltrumColumn<Probed> id;
    id.id = QStringLiteral("id");
    id.title = QCoreApplication::translate("sources", "Id in the feed");
    id.cell = [](const Probed& c, const VeltrumPalette&) { return VeltrumCell{qstr(c.feed_channel_id())}; };
    id.sortKey = [](const Probed& c) { return QVariant(qstr(c.feed_channel_id())); };
    id.flex = 3;

    VeltrumColumn<Probed> events;
    events.id = QStringLiteral("events");
    events.title = QCoreApplication::translate("sources", "Events");
    events.cell = [](const Probed& c, const VeltrumPalette&) { return VeltrumCell{QString::number(c.events())}; };
    events.sortKey = [](const Probed& c) { return QVariant(c.events()); };
    events.width = 64;
    events.align = Qt::AlignRight;

    VeltrumColumn<Probed> hours;
    hours.id = QStringLiteral("hours");
    hours.title = QCoreApplication::translate("sources", "48 h");
    hours.cell = [](const Probed& c, const VeltrumPalette&) {
        return VeltrumCell{QCoreApplication::translate("sources", "%1 h").arg(c.hours_covered48h(), 0, 'f', 1)};
    };
    hours.sortKey = [](const Probed& c) { return QVariant(c.hours_covered48h()); };
    hours.width = 64;
    hours.align = Qt::AlignRight;
    return {name, id, events, hours};
}

VeltrumTextField* textField(const QString& objectName, const QString& placeholder, const QString& text = {})
{
    auto field = new VeltrumTextField;
    field->setObjectName(objectName);
    field->setPlaceholder(placeholder);
    field->setText(text);
    return field;
}
}  // namespace

QString probeCaption(const epg::ProbeFeedResponse& probe)
{
    // Rounded to the nearest KiB, halves upwards: 1536 bytes is 1.5 and shows as 2, 500 bytes is
    // 0.49 and shows as 0.
    const qint64 kib = std::llround(double(probe.bytes()) / 1024.0);
    return QCoreApplication::translate("sources",
                                       "%1 channels in the feed (%2 KiB). Hours are counted over the next 48 h.")
        .arg(probe.channels_size())
        .arg(kib);
}

QList<epg::ProbeChannel> filterProbed(const epg::ProbeFeedResponse& probe, const QString& filter)
{
    // Lower-casing both sides makes the match ignore case: " Asia " becomes "asia" and finds "News
    // Asia". A blank filter keeps the whole list, in the probe's order.
    const QString q = filter.trimmed().toLower();
    QList<epg::ProbeChannel> shown;
    for (const epg::ProbeChannel& c : probe.channels()) {
        if (q.isEmpty() || qstr(c.name()).toLower().contains(q) || qstr(c.feed_channel_id()).toLower().contains(q))
            shown.append(c);
    }
    return shown;
}

// A started day counts as a full one: 0 h gives 0, 0.5 h gives 1, 24 h gives 1 and 30.5 h gives 2.
// The result stays within 0 to 2 as long as the hours are within 0 to 48.
int coverageDays(double hours)
{
    return int(std::ceil(hours / 24.0));
}

//   Feed address  [https://…                          ]
//   Kind          [XMLTV|JSON] [Probe]
//   probe error banner
//   n channels in the feed (k KiB). …
//   [Filter the feed channels]
//   ┌ table, 240 px ─────────────────────────────────┐
//   Variant       [asia]   help
//   Time zone     [Asia/Manila]
//   error banner
AddSourceSheet::AddSourceSheet(SourcesStore* store, QString channelId, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_channelId(std::move(channelId))
{
    setObjectName(QStringLiteral("addSourceSheet"));
    auto column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    m_url = textField(QStringLiteral("feedAddress"), QStringLiteral("https://example.com/guide.xml"));
    m_url->setAutofocus(true);
    m_url->setOnSubmitted([this](const QString&) { probe(); });
    column->addWidget(new VeltrumFormRow(tr("Feed address"), m_url, kLabelWidth));

    m_kindControl = new VeltrumSegmented;
    m_kindControl->setObjectName(QStringLiteral("kind"));
    m_kindControl->setSegments({{kXmltv, tr("XMLTV")}, {kJson, tr("JSON")}});
    m_kindControl->setValue(m_kind);
    m_kindControl->setOnChanged([this](const QVariant& value) {
        m_kind = value.toString();
        m_kindControl->setValue(m_kind);
    });
    m_probe = new VeltrumButton(
        tr("Probe"), [this] { probe(); }, VeltrumButtonKind::primary);
    m_probe->setObjectName(QStringLiteral("probe"));
    auto kindBox = new QWidget;
    auto kindRow = new QHBoxLayout(kindBox);
    kindRow->setContentsMargins(0, 0, 0, 0);
    kindRow->setSpacing(8);
    kindRow->addWidget(m_kindControl);
    kindRow->addWidget(m_probe);
    kindRow->addStretch(1);
    column->addWidget(new VeltrumFormRow(tr("Kind"), kindBox, kLabelWidth));

    m_probeError = new VeltrumBanner(QString(), VeltrumTone::danger);
    m_probeError->setObjectName(QStringLiteral("probeError"));
    column->addWidget(m_probeError);

    // Groups the parts that need a probe result, so refreshTable() can hide them with one call.
    m_result = new QWidget;
    auto result = new QVBoxLayout(m_result);
    result->setContentsMargins(0, 0, 0, 0);
    result->setSpacing(8);
    m_caption = new VeltrumLabel(QString(), VeltrumTextRole::caption);
    m_caption->setObjectName(QStringLiteral("probeCaption"));
    m_caption->setWordWrap(true);
    result->addWidget(m_caption);
    m_filter = textField(QStringLiteral("filter"), tr("Filter the feed channels"));
    m_filter->setOnChanged([this](const QString&) { refreshTable(); });
    result->addWidget(m_filter);
    m_table = new VeltrumTable;
    m_table->setObjectName(QStringLiteral("probedChannels"));
    m_table->setMultiSelect(false);
    // The pick is the point of the sheet: Tab reaches the table and the arrows choose a row.
    m_table->setFocusPolicy(Qt::StrongFocus);
    m_table->setInitialSort(QStringLiteral("name"), true);
    m_table->setEmptyText(tr("No feed channel matches"));
    // An empty selection clears the pick. refresh() then updates the Add button; it also calls
    // refreshTable(), which returns early because result and filter are unchanged, so the table
    // keeps its scroll position.
    m_table->setOnSelectionChanged([this](QStringList keys) {
        m_selected = keys.isEmpty() ? std::nullopt : std::optional<QString>(keys.first());
        m_table->setSelected(keys);
        refresh();
    });
    auto tableFrame = new CardFrame(1, 6);
    tableFrame->setFixedHeight(kTableHeight);
    tableFrame->column()->addWidget(m_table);
    result->addWidget(tableFrame);
    m_variant = textField(QStringLiteral("variant"), QStringLiteral("asia"));
    auto variantRow = new VeltrumFormRow(tr("Variant"), m_variant, kLabelWidth);
    variantRow->setHelp(tr("Regional feeds differ (Asia, US...). Leave empty when unsure."));
    result->addWidget(variantRow);
    m_timezone = textField(QStringLiteral("timezone"), QString(), QStringLiteral("Asia/Manila"));
    result->addWidget(new VeltrumFormRow(tr("Time zone"), m_timezone, kLabelWidth));
    column->addWidget(m_result);

    m_errorBanner = new VeltrumBanner(QString(), VeltrumTone::danger);
    m_errorBanner->setObjectName(QStringLiteral("errorBanner"));
    column->addWidget(m_errorBanner);

    m_cancel = new VeltrumButton(tr("Cancel"), [this] { popVeltrumRoute(this); });
    m_cancel->setObjectName(QStringLiteral("cancel"));
    // Made without an action; refresh() gives it one while a channel is picked and takes it away
    // otherwise.
    m_add = new VeltrumButton(tr("Add as a source"), {}, VeltrumButtonKind::primary);
    m_add->setObjectName(QStringLiteral("add"));

    if (m_store)
        connect(m_store, &BaseStore::changed, this, &AddSourceSheet::refresh);
    refresh();
}

QList<QWidget*> AddSourceSheet::actions() const
{
    // The buttons are not in this widget's own layout: showAddSourceSheet() hands them to the
    // sheet around it.
    return {m_cancel, m_add};
}

// Redraws the sheet from the store's probe state and the members here. m_store is a QPointer and
// becomes null when the store is destroyed, so it is tested before use; without a store the sheet
// shows no probe error and no result.
void AddSourceSheet::refresh()
{
    const bool probing = m_store && m_store->probing();
    m_probe->setBusy(probing);
    const std::optional<QString> probeError = m_store ? m_store->probeError() : std::nullopt;
    m_probeError->setVisible(probeError.has_value());
    m_probeError->setMessage(probeError.value_or(QString()));
    refreshTable();
    m_errorBanner->setVisible(!m_error.isEmpty());
    m_errorBanner->setMessage(m_error);
    m_add->setOnPressed(m_selected ? std::function<void()>([this] { add(); }) : nullptr);
    m_add->setBusy(m_adding);
}

void AddSourceSheet::refreshTable()
{
    // The conditional makes a temporary copy of the optional, and binding it to a const reference
    // keeps it alive to the end of the method.
    const auto& probed = m_store ? m_store->probeResult() : std::nullopt;
    m_result->setVisible(probed.has_value());
    if (!probed) {
        // Forgetting the old bytes makes the next result fill the table again, even one with the
        // same content.
        m_tableFor.reset();
        return;
    }
    m_caption->setText(probeCaption(*probed));
    // Filling the table anew resets its scroll position: only when the rows change.
    std::string serialised = probed->SerializeAsString();
    if (m_tableFor == serialised && m_tableFilter == m_filter->text())
        return;
    m_tableFor = std::move(serialised);
    m_tableFilter = m_filter->text();
    VeltrumTableRows<Probed> rows;
    rows.columns = probedColumns();
    rows.rows = filterProbed(*probed, m_tableFilter);
    rows.rowKey = [](const Probed& c) { return qstr(c.feed_channel_id()); };
    m_table->setRows(std::move(rows));
    // The pick lives in m_selected, not in the rows, so it is marked again after they are
    // replaced.
    m_table->setSelected(m_selected ? QStringList{*m_selected} : QStringList());
}

void AddSourceSheet::setError(const QString& text)
{
    m_error = text;
    refresh();
}

// An address that fails the check sends no request and leaves the earlier pick and result in
// place. A valid one drops the pick, which belonged to the previous list; otherwise add() could
// send a channel id that the new feed lacks. The sheet is redrawn when the store's changed signal
// runs refresh().
void AddSourceSheet::probe()
{
    if (!m_store)
        return;
    if (!isFeedAddress(m_url->text())) {
        setError(tr("Enter the feed address, starting with http:// or https://."));
        return;
    }
    m_error.clear();
    m_selected.reset();
    // The probe request names the JSON kind "json"; the source record names it "json-api".
    startDetached(m_store->probeUrl(m_url->text(), m_kind == kXmltv ? kXmltv : QStringLiteral("json")),
                  QStringLiteral("probing a feed"));
}

epg::Source AddSourceSheet::draftSource() const
{
    // Stays 0 when there is no pick or its id is not in the probe result. Otherwise the first
    // channel with that id decides: 30.5 hours covered gives 2 days.
    int days = 0;
    if (m_store && m_store->probeResult() && m_selected) {
        for (const epg::ProbeChannel& c : m_store->probeResult()->channels()) {
            if (qstr(c.feed_channel_id()) == *m_selected) {
                days = coverageDays(c.hours_covered48h());
                break;
            }
        }
    }
    const QString selected = m_selected.value_or(QString());
    epg::Source source;
    source.set_channel_id(m_channelId.toStdString());
    source.set_kind(m_kind.toStdString());
    source.set_site(hostOf(m_url->text()).toStdString());
    source.set_url(m_url->text().trimmed().toStdString());
    source.set_feed_channel_id(selected.toStdString());
    // For XMLTV the picked channel's id is stored twice, here and as the feed channel id; the JSON
    // kind leaves this one empty.
    source.set_xmltv_id(m_kind == kXmltv ? selected.toStdString() : std::string());
    source.set_variant(m_variant->text().trimmed().toStdString());
    source.set_timezone(m_timezone->text().trimmed().toStdString());
    source.set_coverage_days(days);
    return source;
}

// Ignores a press without a pick, without a store or while an earlier add is running, so one press
// too many does not send the channel twice. m_adding is set by the busy step in addSelected().
void AddSourceSheet::add()
{
    if (!m_selected || m_adding || !m_store)
        return;
    startDetached(addSelected(), QStringLiteral("adding a source"));
}

// Runs the request through runAction(), with the two steps below telling the sheet when the work
// starts and when it fails. They are moved into the call, so they must be complete before it.
QCoro::Task<> AddSourceSheet::addSelected()
{
    m_error.clear();
    ActionSteps steps;
    // Only the start: an added source closes the sheet still busy, and a failure ends the
    // busy state as it is shown.
    steps.busy = [this](bool busy) {
        if (!busy)
            return;
        m_adding = true;
        refresh();
    };
    // The message shows in the sheet, ready for another try, and in the error dialog over it.
    steps.show = [this](const ApiError& error) {
        // Cleared before setError(), whose refresh() passes it to the button; the other way round
        // the button would stay busy beside the error.
        m_adding = false;
        setError(error.message());
        startDetached(showError(this, error), QStringLiteral("showing why a source was not added"));
    };
    // draftSource() runs while this call is made, before anything is awaited, so typing during the
    // request does not change the record sent.
    QCoro::Task<std::optional<Attempt<epg::Source>>> adding =
        runAction(this, m_store->add(draftSource()), std::move(steps));
    const std::optional<Attempt<epg::Source>> added = co_await std::move(adding);
    // The store has reloaded quietly: the pane already lists the new source.
    if (added && added->ok())
        popVeltrumRoute(this);
}

// The probe is cleared before the form is made because the form's constructor already calls
// refresh(), which would otherwise show the result or error left from the last time.
QCoro::Task<> showAddSourceSheet(QWidget* context, SourcesStore* store, QString channelId)
{
    if (store)
        store->clearProbe();
    auto body = new AddSourceSheet(store, std::move(channelId));
    // Built and awaited by name: g++ 12 destroys a builder made inside the co_await twice.
    std::function<VeltrumSheet*()> build = [body] {
        return new VeltrumSheet(AddSourceSheet::tr("Add a source by URL"),
                                AddSourceSheet::tr("The server downloads the feed and lists its channels. Pick the one "
                                                   "that is this channel."),
                                body, body->actions(), AddSourceSheet::sheetWidth);
    };
    QCoro::Task<> shown = showVeltrumSheet(context, std::move(build));
    co_await std::move(shown);
}

}  // namespace sources
