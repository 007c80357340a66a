#include "ui/import/batches_pane.h"

#include <utility>

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "kit/veltrum_badge.h"
#include "kit/veltrum_banner.h"
#include "kit/veltrum_button.h"
#include "kit/veltrum_label.h"
#include "state/channels_store.h"
#include "state/import_store.h"
#include "state/navigation.h"
#include "ui/detached_task.h"
#include "ui/widgets/card_box.h"
#include "ui/widgets/confirm_bar.h"
#include "ui/widgets/error_dialogs.h"
#include "util/int64.h"
#include "util/manila.h"

namespace {
QString str(const std::string& s)
{
    return QString::fromStdString(s);
}

template <typename W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}
}  // namespace

BatchesPane::BatchesPane(ImportStore* store, ChannelsStore* channels, Navigation* navigation, bool canChange,
                         QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_channels(channels)
    , m_navigation(navigation)
    , m_canChange(canChange)
{
    auto content = new QWidget;
    auto column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    column->addWidget(new VeltrumLabel(tr("Batches"), VeltrumTextRole::headline));
    m_note = new VeltrumBanner(QString(), VeltrumTone::success);
    column->addWidget(m_note);
    m_empty = new VeltrumLabel(QString(), VeltrumTextRole::secondary);
    column->addWidget(m_empty);
    m_list = new QVBoxLayout;
    m_list->setSpacing(8);
    column->addLayout(m_list);
    column->addStretch(1);

    auto scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    auto layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    if (m_store)
        connect(m_store, &BaseStore::changed, this, &BatchesPane::refresh);
    if (m_channels)
        connect(m_channels, &BaseStore::changed, this, &BatchesPane::refresh);
    refresh();
}

void BatchesPane::setCanChange(bool canChange)
{
    if (m_canChange == canChange)
        return;
    m_canChange = canChange;
    m_confirmId.reset();
    refresh();
}

void BatchesPane::showConfirmation(const std::optional<QString>& batchId)
{
    if (m_reverting)
        return;
    m_confirmId = m_canChange ? batchId : std::nullopt;
    refresh();
}

void BatchesPane::revert(const epg::ImportBatch& batch)
{
    if (!m_canChange || m_reverting || !m_store)
        return;
    startDetached(runRevert(batch), QStringLiteral("Reverting an import batch"));
}

QCoro::Task<> BatchesPane::runRevert(epg::ImportBatch batch)
{
    QPointer<BatchesPane> self(this);
    m_reverting = true;
    refresh();
    std::optional<ApiError> failure;
    try {
        QCoro::Task<epg::ImportBatch> reverting = m_store->revert(batch);
        co_await std::move(reverting);
    } catch (...) {
        failure = ApiError::from(std::current_exception());
    }
    if (!self)
        co_return;
    if (!failure) {
        m_noteText = tr("Batch ") + str(batch.id()) + tr(" reverted.");
    } else {
        QCoro::Task<bool> reported = reportError(this, *failure, tr("This batch"));
        const bool reload = co_await std::move(reported);
        if (!self)
            co_return;
        if (reload && m_store)
            startDetached(m_store->reloadBatches(), QStringLiteral("Reloading the import batches"));
    }
    m_reverting = false;
    m_confirmId.reset();
    refresh();
}

QString BatchesPane::channelsText(const epg::ImportBatch& batch, const ChannelsStore* channels)
{
    QStringList names;
    for (int i = 0; i < batch.channel_ids_size() && i < 4; ++i) {
        const QString id = str(batch.channel_ids(i));
        QString name = id;
        if (channels) {
            for (const epg::ChannelHealth& c : channels->channels()) {
                if (str(c.id()) == id) {
                    if (!c.name().empty())
                        name = str(c.name());
                    break;
                }
            }
        }
        names.append(name);
    }
    QString text = names.join(QStringLiteral(", "));
    if (batch.channel_ids_size() > 4)
        text += tr(" and ") + QString::number(batch.channel_ids_size() - 4) + tr(" more");
    return text;
}

QWidget* BatchesPane::part(QWidget* card, const QString& name)
{
    return card ? card->findChild<QWidget*>(name) : nullptr;
}

//   ┌ card ─────────────────────────────────────────┐
//   │ file name (semibold, elided)        [Reverted] │
//   │ 120 programmes, 2 channels                     │  caption
//   │ ana, 2026-11-18 06:00                          │  caption
//   │ TV One, Radyo Dos                              │  caption
//   │ [Revert] [Open timeline]   or the confirmation │
//   └────────────────────────────────────────────────┘
QWidget* BatchesPane::makeCard(const epg::ImportBatch& batch)
{
    auto card = new CardBox;
    auto column = new QVBoxLayout(card);
    column->setContentsMargins(12, 10, 12, 12);
    column->setSpacing(4);

    auto top = new QHBoxLayout;
    top->setSpacing(8);
    auto name = named(new VeltrumLabel(str(batch.file_name())), "fileName");
    name->setWeight(QFont::DemiBold);
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    top->addWidget(name, 1);
    if (batch.reverted())
        top->addWidget(named(new VeltrumBadge(tr("Reverted"), VeltrumTone::neutral), "reverted"));
    column->addLayout(top);

    const int channels = batch.channel_ids_size();
    column->addWidget(
        named(new VeltrumLabel(QString::number(batch.event_count()) + tr(" programmes, ") + QString::number(channels)
                                   + (channels == 1 ? tr(" channel") : tr(" channels")),
                               VeltrumTextRole::caption),
              "counts"));
    QString author = str(batch.created_by());
    if (const auto at = int64::instant(batch.created_at()))
        author += QStringLiteral(", ") + manila::fmtDate(*at) + QLatin1Char(' ') + manila::fmtClock(*at);
    column->addWidget(named(new VeltrumLabel(author, VeltrumTextRole::caption), "author"));
    if (channels > 0) {
        auto list = named(new VeltrumLabel(channelsText(batch, m_channels), VeltrumTextRole::caption), "channels");
        list->setWordWrap(true);
        column->addWidget(list);
    }

    const QString id = str(batch.id());
    if (m_confirmId == id) {
        column->addSpacing(4);
        auto confirm =
            named(new ConfirmBar(
                      tr("Remove these ") + QString::number(batch.event_count()) + tr(" programmes from the guide?"),
                      tr("Revert"), [this, batch] { revert(batch); }, [this] { showConfirmation(std::nullopt); }, true,
                      m_reverting),
                  "confirm");
        column->addWidget(confirm);
        return card;
    }
    auto buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    if (!batch.reverted() && m_canChange) {
        auto revertButton = named(new VeltrumButton(tr("Revert"), {}, VeltrumButtonKind::destructive), "revert");
        revertButton->setCompact(true);
        if (!m_reverting)
            revertButton->setOnPressed([this, id] { showConfirmation(id); });
        buttons->addWidget(revertButton);
    }
    if (channels == 1) {
        const QString channelId = str(batch.channel_ids(0));
        QPointer<Navigation> navigation = m_navigation;
        auto open = named(new VeltrumButton(tr("Open timeline"),
                                            [navigation, channelId] {
                                                if (navigation)
                                                    navigation->go(Section::timeline, channelId);
                                            }),
                          "openTimeline");
        open->setCompact(true);
        buttons->addWidget(open);
    }
    if (buttons->count() > 0) {
        buttons->addStretch(1);
        column->addSpacing(4);
        column->addLayout(buttons);
    } else {
        delete buttons;
    }
    return card;
}

void BatchesPane::refresh()
{
    if (!m_store)
        return;
    const ImportStore& store = *m_store;
    m_note->setMessage(m_noteText);
    m_note->setVisible(!m_noteText.isEmpty());
    const QList<epg::ImportBatch>& batches = store.batches();
    m_empty->setText(store.loaded() ? tr("No CSV has been imported yet") : tr("Loading…"));
    m_empty->setVisible(batches.isEmpty());

    // The cards change with the batches, the names of their channels and the confirmation.
    QString signature = (m_confirmId ? *m_confirmId : QString()) + QLatin1Char('|')
                        + (m_reverting ? QLatin1Char('r') : QLatin1Char('-'))
                        + (m_canChange ? QLatin1Char('w') : QLatin1Char('-'));
    for (const epg::ImportBatch& b : batches)
        signature += QLatin1Char('|') + str(b.id()) + QLatin1Char('@') + QString::number(b.version()) + QLatin1Char(':')
                     + channelsText(b, m_channels);
    if (signature == m_built)
        return;
    m_built = signature;
    for (QWidget* card : std::as_const(m_cards)) {
        card->hide();
        card->deleteLater();
    }
    m_cards.clear();
    for (const epg::ImportBatch& b : batches) {
        QWidget* card = makeCard(b);
        m_list->addWidget(card);
        m_cards.append(card);
    }
}
