/*
 * Takes one CSV file from a drop or the open dialog, has the store check it, shows the resulting
 * preview and commits it as a batch. User actions go through guarded methods that start
 * coroutines; results land in the store or in a few members here, and refresh then derives the
 * widgets from both. It runs on each change signal of the store or session, so problem banners and
 * table rows are rebuilt only when they differ. The rows of a large preview are prepared on a
 * worker thread and dropped if another preview has replaced it meanwhile.
 */
#include "ui/import/import_screen.h"

#include <QBoxLayout>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QScrollArea>
#include <QTimer>

#include "kit/veltrum_badge.h"
#include "kit/veltrum_banner.h"
#include "kit/veltrum_button.h"
#include "kit/veltrum_label.h"
#include "kit/veltrum_layout.h"
#include "kit/veltrum_nav_bar.h"
#include "kit/veltrum_scaffold.h"
#include "kit/veltrum_spinner.h"
#include "kit/veltrum_split_pane.h"
#include "kit/veltrum_switch.h"
#include "kit/veltrum_table.h"
#include "state/app_commands.h"
#include "state/import_store.h"
#include "state/permissions.h"
#include "state/session_controller.h"
#include "state/workspace_scope.h"
#include "ui/detached_task.h"
#include "ui/import/batches_pane.h"
#include "ui/import/drop_area.h"
#include "ui/import/import_rows.h"
#include "ui/run_action.h"
#include "update/worker_thread.h"
#include "ui/screen_registry.h"
#include "ui/widgets/confirm_bar.h"
#include "ui/widgets/error_dialogs.h"
#include "ui/widgets/read_only_note.h"
#include "util/file_service.h"
#include "util/std_string.h"

namespace {
const ScreenRegistration registration(Section::import,
                                      [](const AppContext& context) -> QWidget* { return new ImportScreen(context); });

constexpr int kTableHeight = 420;
constexpr int kBatchesWidth = 400;
// Rows a preview may have for its table to be prepared at once; more are prepared on a
// worker thread so that the window stays responsive.
constexpr int kPrepareInline = 5000;

// Files the open dialog offers; a drop of anything else is refused before reading.
bool isCsvName(const QString& name)
{
    // suffix() takes what follows the last dot, so "Guide.CSV" passes and "guide.csv.zip" does
    // not.
    const QString suffix = QFileInfo(name).suffix().toLower();
    return suffix == QLatin1String("csv") || suffix == QLatin1String("txt");
}
}  // namespace

using namespace VeltrumLayout;

ImportScreen::ImportScreen(AppContext context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_store(context.stores->imports())
{
    // Read once for the whole constructor. Choose, Discard and Commit are created only when the
    // role allows changes at this moment; a later change of role reaches the note and the batches
    // pane through refresh but creates no buttons, so refresh tests the pointers before use.
    const bool change = canChange();
    m_template = new VeltrumButton(tr("Download template"), [this] { downloadTemplate(); });
    m_template->setObjectName(u"template"_qs);
    m_template->setIconRole(VeltrumIconRole::documentArrow);
    QList<QWidget*> actions{m_template};
    if (change) {
        m_choose = new VeltrumButton(tr("Choose CSV…"), {}, VeltrumButtonKind::primary);
        m_choose->setObjectName(u"choose"_qs);
        m_choose->setIconRole(VeltrumIconRole::upload);
        actions.append(m_choose);
    }
    m_navBar = new VeltrumNavBar(tr("Import"), QString(), actions);
    m_navBar->setObjectName(u"navBar"_qs);

    m_note = new VeltrumBanner(QString(), VeltrumTone::success);
    m_note->setObjectName(u"note"_qs);
    m_dropProblem = new VeltrumBanner(QString(), VeltrumTone::danger);
    m_dropProblem->setObjectName(u"dropProblem"_qs);
    m_dropArea = new DropArea;
    m_dropArea->setObjectName(u"dropArea"_qs);
    m_dropArea->setHeadline(change ? tr("Drop a CSV file here, or use \"Choose CSV…\"")
                                   : tr("Your role can read the guide but not import"));
    auto problemsBox = new QWidget;
    m_problems = Column{Spacing{8}}.attachTo(problemsBox);

    m_checking = Row{
        Spacing{8}, new VeltrumSpinner(8), new VeltrumLabel(tr("Checking the file…"), VeltrumTextRole::secondary),
        Stretch{}}.widget();
    m_checking->setObjectName(u"checking"_qs);
    m_previewError = new VeltrumBanner(QString(), VeltrumTone::danger);
    m_previewError->setObjectName(u"previewError"_qs);

    m_previewName = new VeltrumLabel(QString(), VeltrumTextRole::headline);
    m_previewName->setObjectName(u"previewName"_qs);
    m_good = new VeltrumBadge(QString(), VeltrumTone::success);
    m_good->setObjectName(u"good"_qs);
    m_bad = new VeltrumBadge(QString(), VeltrumTone::neutral);
    m_bad->setObjectName(u"bad"_qs);
    m_digest = new VeltrumLabel(QString(), VeltrumTextRole::caption);
    m_digest->setObjectName(u"digest"_qs);
    m_unknown = new VeltrumBanner(QString(), VeltrumTone::danger);
    m_unknown->setObjectName(u"unknownChannels"_qs);
    m_onlyProblems = new VeltrumSwitch;
    m_onlyProblems->setObjectName(u"onlyProblems"_qs);
    m_onlyProblems->setLabel(tr("Only rows with problems"));
    // The rows passed are the ones already shown; refreshTable still acts when the flag differs
    // from the one the table was filled with.
    m_onlyProblems->setOnChanged([this](bool on) {
        m_onlyProblemsOn = on;
        m_onlyProblems->setValue(on);
        refreshTable(m_tableRows);
    });
    if (change) {
        m_discard = new VeltrumButton(tr("Discard"), {}, VeltrumButtonKind::secondary);
        m_discard->setObjectName(u"discard"_qs);
        m_commit = new VeltrumButton(tr("Commit"), {}, VeltrumButtonKind::primary);
        m_commit->setObjectName(u"commit"_qs);
    }
    m_blocked = new VeltrumLabel(tr("Fix the problems in the file and choose it again. A file with errors cannot be "
                                    "committed."));
    m_blocked->setObjectName(u"blocked"_qs);
    m_blocked->setColor([](const VeltrumPalette& p) { return p.danger; });
    m_blocked->setWordWrap(true);
    m_confirm = new ConfirmBar(
        QString(), tr("Commit"), [this] { commit(); }, [this] { showCommitConfirmation(false); });
    m_confirm->setObjectName(u"commitConfirm"_qs);
    m_table = new VeltrumTable;
    m_table->setObjectName(u"table"_qs);
    m_table->setFixedHeight(kTableHeight);
    m_table->setMultiSelect(false);
    m_table->setInitialSort(QStringLiteral("line"), true);
    m_table->setEmptyText(tr("No rows to show"));
    m_table->setOnSelectionChanged([](const QStringList&) {});

    m_previewName->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_previewBox =
        Column{
            Spacing{10},
            Row{Spacing{8}, m_previewName, m_good, m_bad, m_digest, Stretch{}}.widget(),
            m_unknown,
            // The buttons are there only for users who may change the guide.
            Row{Spacing{8}, m_onlyProblems, Stretch{}, m_discard, m_commit}.widget(),
            m_blocked,
            m_confirm,
            m_table,
        }
            .widget();
    m_previewBox->setObjectName(u"preview"_qs);

    m_readOnly = new ReadOnlyNote;
    m_readOnly->setObjectName(u"readOnly"_qs);

    QWidget* main =
        Column{
            Margins{20, 16, 20, 20},
            Spacing{12},
            // Top to bottom; each part shows only while it applies.
            m_note,
            m_dropProblem,
            m_dropArea,
            problemsBox,
            m_checking,
            m_previewError,
            m_previewBox,
            m_readOnly,
            Stretch{},
        }
            .widget();
    auto scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(main);
    scroll->viewport()->setAutoFillBackground(false);
    // setWidget turns on the content's background fill, so this has to come after it.
    main->setAutoFillBackground(false);

    m_batches = new BatchesPane(m_store, context.stores->channels(), context.navigation, change);
    m_batches->setObjectName(u"batches"_qs);
    auto split = new VeltrumSplitPane(scroll, m_batches, kBatchesWidth, 320);

    Column{new VeltrumScaffold(m_navBar, split)}.attachTo(this);
    setAcceptDrops(true);

    if (m_store)
        connect(m_store, &BaseStore::changed, this, &ImportScreen::refresh);
    connect(m_context.session, &SessionController::changed, this, &ImportScreen::refresh);
    context.commands->bind(Cmd::newItem, this, [this] { chooseFile(); });
    context.commands->bind(Cmd::refresh, this, [this] {
        if (m_store)
            startDetached(m_store->reloadBatches(), QStringLiteral("Reloading the import batches"));
    });

    // Sets the handlers, texts and visibility that the widgets above were built without.
    refresh();
    // After the first frame, so the screen shows before its first load starts.
    QTimer::singleShot(0, this, [this] {
        if (m_store)
            startDetached(m_store->reloadBatches(m_store->loaded()), QStringLiteral("Loading the import batches"));
    });
}

ImportScreen::~ImportScreen()
{
    // The window can outlive the screen and would otherwise go on accepting drops with nobody to
    // handle them.
    if (m_dropWindow) {
        m_dropWindow->removeEventFilter(this);
        m_dropWindow->setAcceptDrops(false);
    }
}

bool ImportScreen::canChange() const
{
    return m_context.session && m_context.session->permissions().canChange();
}

bool ImportScreen::takesDrops() const
{
    // One condition shared by enter, move and drop, so that a drag let in on entry is judged the
    // same way when dropped.
    return canChange() && m_context.files && m_store;
}

void ImportScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Files dropped beside the screen (on the sidebar, the footer) are taken too.
    QWidget* top = window();
    // Nothing to do when the screen is itself the window, as it then gets drag events directly, or
    // when it is shown again in the same window. Only a move to another window shifts the filter.
    if (top == this || top == m_dropWindow)
        return;
    if (m_dropWindow)
        m_dropWindow->removeEventFilter(this);
    m_dropWindow = top;
    top->setAcceptDrops(true);
    top->installEventFilter(this);
}

bool ImportScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_dropWindow)
        return QWidget::eventFilter(watched, event);
    // Drag events of the window are handed to the screen's own handlers, and returning true keeps
    // the window from processing them as well. The event type is what makes each cast valid.
    switch (event->type()) {
    case QEvent::DragEnter:
        dragEnterEvent(static_cast<QDragEnterEvent*>(event));
        return true;
    case QEvent::DragMove:
        dragMoveEvent(static_cast<QDragMoveEvent*>(event));
        return true;
    case QEvent::DragLeave:
        dragLeaveEvent(static_cast<QDragLeaveEvent*>(event));
        return true;
    case QEvent::Drop:
        dropEvent(static_cast<QDropEvent*>(event));
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void ImportScreen::dragEnterEvent(QDragEnterEvent* event)
{
    // Anything is let in, so that a drop the screen cannot take is answered in words.
    if (!takesDrops()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setHighlighted(true);
}

void ImportScreen::dragMoveEvent(QDragMoveEvent* event)
{
    if (!takesDrops()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void ImportScreen::dragLeaveEvent(QDragLeaveEvent* event)
{
    setHighlighted(false);
    event->accept();
}

void ImportScreen::dropEvent(QDropEvent* event)
{
    // A drop ends the drag without a leave event, so the highlight has to be cleared here,
    // whatever the outcome.
    setHighlighted(false);
    if (dropped(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ImportScreen::setHighlighted(bool highlighted)
{
    m_highlighted = highlighted;
    m_dropArea->setHighlighted(highlighted);
}

// Refuses without a word when drops are not taken or the data is empty; the other refusals set a
// message. True means only that reading has started, as a later failure is handled in runDrop.
bool ImportScreen::dropped(const QMimeData* data)
{
    if (!takesDrops() || !data)
        return false;
    const QList<QUrl> urls = data->urls();
    const QList<QUrl> files = droppedFiles(data);
    if (urls.isEmpty() && data->formats().isEmpty())
        return false;
    // The order matters: the count is tested on all URLs, and files.front() is used only once the
    // list is known not to be empty. Two CSV files give the first message with 2; a single URL
    // that droppedFiles leaves out gives the second.
    if (urls.size() > 1)
        m_dropProblemText = tr("Drop one CSV file at a time; %1 items were dropped.").arg(urls.size());
    else if (files.isEmpty())
        m_dropProblemText = tr("Only a CSV file from this computer can be dropped here.");
    else if (!isCsvName(files.front().fileName()))
        m_dropProblemText = tr("\"%1\" is not a CSV file (.csv or .txt).").arg(files.front().fileName());
    else
        m_dropProblemText.clear();
    if (!m_dropProblemText.isEmpty()) {
        // The message lives in this screen, not in the store, so no change signal would bring it
        // up.
        refresh();
        return false;
    }
    startDetached(runDrop(files.front()), QStringLiteral("Reading a dropped file"));
    return true;
}

ActionSteps ImportScreen::failureTitled(QString title)
{
    ActionSteps steps;
    steps.title = std::move(title);
    return steps;
}

// Takes the URL by value: the coroutine can outlast the drop event that supplied it, so a
// reference could dangle.
QCoro::Task<> ImportScreen::runDrop(QUrl item)
{
    QCoro::Task<std::optional<Attempt<PickedFile>>> reading =
        runAction(this, m_context.files->readDropped(std::move(item)), failureTitled(tr("Could not read the file")));
    std::optional<Attempt<PickedFile>> read = co_await std::move(reading);
    if (read && read->ok())
        setFile(std::move(read->value->name), std::move(read->value->bytes));
}

void ImportScreen::chooseFile()
{
    // Repeats the button's conditions because the new-item command calls this directly. A running
    // check also refuses a second choice.
    if (!canChange() || !m_context.files || !m_store || m_store->checking())
        return;
    startDetached(runChoose(), QStringLiteral("Choosing a CSV file"));
}

QCoro::Task<> ImportScreen::runChoose()
{
    QCoro::Task<std::optional<Attempt<std::optional<PickedFile>>>> picking =
        runAction(this, m_context.files->pickCsv(), failureTitled(tr("Could not read the file")));
    // Three layers to get through: the outer optional from runAction, the Attempt with its success
    // or failure, and the inner optional that is empty on cancel. Each may be opened only after
    // the one before it was tested.
    std::optional<Attempt<std::optional<PickedFile>>> picked = co_await std::move(picking);
    // Nothing happens when the user cancelled the dialog.
    if (picked && picked->ok() && *picked->value)
        setFile(std::move((*picked->value)->name), std::move((*picked->value)->bytes));
}

// Where drop and dialog meet. The open confirmation, the note and the drop message belong to what
// came before, so they are cleared first; the redraw is left to the store's change signal.
void ImportScreen::setFile(QString name, QByteArray bytes)
{
    if (!m_store)
        return;
    m_confirmOpen = false;
    m_noteText.clear();
    m_dropProblemText.clear();
    startDetached(m_store->setFile(std::move(name), std::move(bytes)), QStringLiteral("Checking a CSV file"));
}

void ImportScreen::discard()
{
    // Clearing is refused while a commit runs, so the preview is still there for a retry if the
    // commit fails.
    if (!m_store || m_store->committing())
        return;
    m_confirmOpen = false;
    m_dropProblemText.clear();
    m_store->clear();
}

void ImportScreen::showCommitConfirmation(bool shown)
{
    // Opening needs something that can be committed; closing is refused while a commit runs, so
    // the busy bar stays until runCommit closes it.
    if (!m_store || (shown && !m_store->canCommit()) || (!shown && m_store->committing()))
        return;
    m_confirmOpen = shown;
    refresh();
}

void ImportScreen::commit()
{
    if (!m_store || !m_store->canCommit())
        return;
    startDetached(runCommit(), QStringLiteral("Committing an import"));
}

QCoro::Task<> ImportScreen::runCommit()
{
    // The commit may finish after the screen is gone. The guard is made before the first
    // suspension, and no member is touched after the wait until the guard has been tested.
    QPointer<ImportScreen> self(this);
    // Uses attempt rather than runAction, because the failure is shown further down, after the
    // confirmation has been closed and the screen refreshed.
    QCoro::Task<Attempt<epg::ImportBatch>> committing = attempt(m_store->commit());
    const Attempt<epg::ImportBatch> committed = co_await std::move(committing);
    if (!self)
        co_return;
    // The confirmation closes before a failure is shown; the preview stays for a retry.
    m_confirmOpen = false;
    if (committed.ok()) {
        const epg::ImportBatch& batch = *committed.value;
        m_noteText = tr("%1 programmes imported in batch %2. You can revert the batch from the list.")
                         .arg(QString::number(batch.event_count()), qstr(batch.id()));
    }
    // Needed on both outcomes: it closes the bar, and on success it also brings up the note.
    refresh();
    if (committed.ok())
        co_return;
    QCoro::Task<> shown = showError(this, *committed.error, tr("Not imported"));
    co_await std::move(shown);
}

void ImportScreen::downloadTemplate()
{
    if (!m_store || !m_context.files)
        return;
    startDetached(runTemplate(), QStringLiteral("Saving the CSV template"));
}

QCoro::Task<> ImportScreen::runTemplate()
{
    const QString failed = tr("Could not get the template");
    QCoro::Task<std::optional<Attempt<QString>>> fetching =
        runAction(this, m_store->templateText(), failureTitled(failed));
    std::optional<Attempt<QString>> fetched = co_await std::move(fetching);
    if (!fetched || !fetched->ok())
        co_return;
    QCoro::Task<std::optional<Attempt<std::optional<QString>>>> saving =
        runAction(this, m_context.files->saveText(std::move(*fetched->value)), failureTitled(failed));
    const std::optional<Attempt<std::optional<QString>>> saved = co_await std::move(saving);
    // No path when the user cancelled the save dialog.
    if (saved && saved->ok() && *saved->value) {
        m_noteText = tr("Template saved to %1").arg(**saved->value);
        refresh();
    }
}

void ImportScreen::refreshProblems(const QStringList& problems)
{
    // refresh comes here each time it runs; an unchanged list keeps its banners.
    if (problems == m_shownProblems)
        return;
    m_shownProblems = problems;
    while (QLayoutItem* item = m_problems->takeAt(0)) {
        // takeAt passes the item to the caller, and deleting the item does not delete its widget,
        // so both are deleted.
        delete item->widget();
        delete item;
    }
    for (const QString& problem : problems) {
        auto banner = new VeltrumBanner(problem, VeltrumTone::danger);
        banner->setObjectName(u"problem"_qs);
        m_problems->addWidget(banner);
    }
}

// Returns rows only for the store's current preview, or null when there is none or its rows are
// still being prepared. Up to 5,000 rows are prepared here and now; 5,001 go to a worker, and
// runPrepare calls refresh once they are ready.
std::shared_ptr<const importrows::Prepared> ImportScreen::shownRows()
{
    const std::shared_ptr<const epg::ImportPreview> preview = m_store ? m_store->preview() : nullptr;
    if (!preview) {
        // A preparation still running is for a preview that is gone.
        m_prepared.reset();
        m_preparing.reset();
        return nullptr;
    }
    // Compares the pointers, not the contents: a new preview object is prepared anew, while
    // repeated refreshes of the same one reuse the result.
    if (m_prepared && m_prepared->preview == preview)
        return m_prepared;
    if (preview->rows_size() <= kPrepareInline) {
        m_preparing.reset();
        m_prepared = importrows::prepare(preview);
        return m_prepared;
    }
    // One worker per preview: refreshes that come while it runs find the same pointer and start
    // nothing.
    if (m_preparing != preview) {
        // Set before the start, because runPrepare compares against it and may get there before
        // startDetached returns.
        m_preparing = preview;
        startDetached(runPrepare(preview), QStringLiteral("Preparing the rows of an import preview"));
    }
    // A worker that finished at once has already handed its rows over.
    return m_prepared && m_prepared->preview == preview ? m_prepared : nullptr;
}

// The preview is held by the coroutine and by the worker's function, so it stays valid even if the
// store lets go of it.
QCoro::Task<> ImportScreen::runPrepare(std::shared_ptr<const epg::ImportPreview> preview)
{
    QPointer<ImportScreen> self(this);
    QCoro::Task<std::shared_ptr<const importrows::Prepared>> preparing =
        runOnWorkerThread([preview] { return importrows::prepare(preview); });
    std::shared_ptr<const importrows::Prepared> prepared = co_await std::move(preparing);
    // A result counts only if its preview is still the awaited one. If B replaced A while A was
    // being prepared, m_preparing holds B or is empty, and A's rows are dropped.
    if (!self || m_preparing != preview)
        co_return;
    m_preparing.reset();
    m_prepared = std::move(prepared);
    refresh();
}

void ImportScreen::refreshTable(const std::shared_ptr<const importrows::Prepared>& rows)
{
    // Both the rows and the filter must match to skip the work; otherwise every refresh would
    // build the columns and fill the table again.
    if (rows == m_tableRows && m_onlyProblemsOn == m_tableOnlyProblems)
        return;
    m_tableRows = rows;
    m_tableOnlyProblems = m_onlyProblemsOn;
    VeltrumTableRows<int> spec;
    if (rows) {
        const std::shared_ptr<const epg::ImportPreview> preview = rows->preview;
        spec.columns = importrows::columns(preview);
        // Rows and keys have to come from the same filter, since they pair up by position. The
        // rowKey function below gives the same text for a row as prepare stored.
        spec.rows = m_onlyProblemsOn ? rows->problems : rows->all;
        spec.keys = m_onlyProblemsOn ? rows->problemKeys : rows->allKeys;
        spec.sortedBy = QStringLiteral("line");
        spec.rowKey = [preview](int i) { return QString::number(preview->rows(i).line()); };
    } else {
        spec.rowKey = [](int i) { return QString::number(i); };
    }
    m_table->setRows(std::move(spec));
}

void ImportScreen::refresh()
{
    if (!m_store)
        return;
    const ImportStore& store = *m_store;
    const bool change = canChange();
    const auto preview = store.preview();
    // A large preview shows once its rows are ready; until then the file is still being checked.
    const std::shared_ptr<const importrows::Prepared> rows = shownRows();

    m_navBar->setSubtitle(store.bytes() ? store.fileName() : tr("Programmes from a CSV file"));
    if (m_choose)
        m_choose->setOnPressed(store.checking() ? std::function<void()>() : [this] { chooseFile(); });

    m_note->setMessage(m_noteText);
    m_note->setVisible(!m_noteText.isEmpty());
    m_dropProblem->setMessage(m_dropProblemText);
    m_dropProblem->setVisible(!m_dropProblemText.isEmpty());
    // Hidden as soon as a file is loaded, yet drops are still taken then: the screen and its
    // window receive them, not this box.
    m_dropArea->setVisible(!store.bytes() && !preview);
    refreshProblems(store.check() ? store.check()->problems : QStringList());
    // Covers two phases, the store's check and then the preparation of rows for a preview that has
    // already arrived.
    m_checking->setVisible(store.checking() || (preview && !rows));
    m_previewError->setMessage(store.previewError().value_or(QString()));
    m_previewError->setVisible(store.previewError().has_value());

    m_previewBox->setVisible(bool(rows));
    // shownRows gives rows only for the current preview, so preview is not null in here.
    if (rows) {
        m_previewName->setText(qstr(preview->file_name()));
        m_good->setText(tr("%1 good").arg(preview->good()));
        m_bad->setText(tr("%1 with errors").arg(preview->bad()));
        m_bad->setTone(preview->bad() != 0 ? VeltrumTone::danger : VeltrumTone::neutral);
        m_digest->setText(importrows::digest(preview->sha256()));
        QStringList unknown;
        for (const std::string& id : preview->unknown_channels())
            unknown.append(qstr(id));
        m_unknown->setMessage(tr("Channels tavrel-epg does not know: %1").arg(unknown.join(QStringLiteral(", "))));
        m_unknown->setVisible(!unknown.isEmpty());
        m_blocked->setVisible(!preview->committable());
        m_confirm->setText(importrows::commitQuestion(*preview, rows->channels));
    }
    if (m_discard)
        m_discard->setOnPressed(store.committing() ? std::function<void()>() : [this] { discard(); });
    // Pressing Commit only opens the confirmation; the commit itself starts from the bar. With no
    // rows ready or nothing that can be committed, the handler is empty.
    if (m_commit)
        m_commit->setOnPressed(
            rows && store.canCommit() ? std::function<void()>([this] { showCommitConfirmation(true); }) : nullptr);
    // This line can only close the bar. The bar stays open while a commit runs, even if canCommit
    // is false by then, and closes when the preview goes or can no longer be committed.
    m_confirmOpen = m_confirmOpen && rows && (store.canCommit() || store.committing());
    m_confirm->setVisible(m_confirmOpen);
    m_confirm->setBusy(store.committing());
    refreshTable(rows);

    // Follows the current role on each refresh, unlike the buttons made in the constructor.
    m_readOnly->setVisible(!change);
    m_batches->setCanChange(change);
}
