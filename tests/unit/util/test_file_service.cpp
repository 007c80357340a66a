// Choosing, dropping and saving files: the 4 MiB rule, cancels, errors, and the dialogs
// driven as a user would.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "api/api_error.h"
#include "unit/util/fake_file_service.h"
#include "util/selector_file_service.h"

namespace {

// Holds how a task ended: capture() fills either value or error, then sets done. When T is itself
// an optional, the outer level says the task returned and the inner one whether the user chose
// something or cancelled.
template <typename T>
struct Outcome {
    std::optional<T> value;
    std::optional<ApiError> error;
    bool done = false;
};

// Turns a task's result or ApiError into plain fields a test can compare. It writes through the
// pointer when the task ends, so the Outcome has to outlive the task. Another kind of exception is
// not caught here: done then stays false and finish() runs into its deadline.
template <typename T>
QCoro::Task<> capture(QCoro::Task<T> task, Outcome<T>* out)
{
    try {
        out->value = co_await std::move(task);
    } catch (const ApiError& e) {
        out->error = e;
    }
    out->done = true;
}

// Waits for a started task with a deadline; a task that never ends fails the wait.
template <typename T>
bool finish(Outcome<T>& out)
{
    // qWaitFor keeps the event loop running while it waits, which lets dialogs and queued work
    // make progress.
    return QTest::qWaitFor([&] { return out.done; }, 5000);
}

// Finds the dialog among the application's windows, since the service does not hand it out. The
// visibility test skips a dialog from an earlier step that is closed but not yet deleted.
QFileDialog* openDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

QString writeFile(const QDir& dir, const QString& name, qint64 size)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    // qFatal is used because QVERIFY expands to a plain return, which a function with a result
    // cannot contain.
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write a fixture");
    file.write(QByteArray(size, 'x'));
    return path;
}

// Compared with the real service and with the fake, so the two have to word this error alike.
const QString tooLarge = u"The file \"big.csv\" is larger than 4 MiB."_qs;

}  // namespace

class TestFileService : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void readDropped();
    void droppedFiles();
    void pickCsv();
    void saveText();
    void fake();

private:
    QTemporaryDir m_dir;
};

void TestFileService::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // One file sits exactly on the limit of 4 * 1024 * 1024 bytes and the next is one byte over,
    // which pins the limit as inclusive.
    writeFile(m_dir.path(), "limit.csv", 4'194'304);
    writeFile(m_dir.path(), "big.csv", 4'194'305);
    writeFile(m_dir.path(), "small.csv", 3);
}

void TestFileService::readDropped()
{
    SelectorFileService files;
    const QDir dir(m_dir.path());

    Outcome<PickedFile> limit;
    auto a = capture(files.readDropped(QUrl::fromLocalFile(dir.filePath("limit.csv"))), &limit);
    QVERIFY(finish(limit));
    QVERIFY(!limit.error);
    QCOMPARE(limit.value->name, u"limit.csv"_qs);
    QCOMPARE(limit.value->bytes.size(), 4'194'304);

    Outcome<PickedFile> big;
    auto b = capture(files.readDropped(QUrl::fromLocalFile(dir.filePath("big.csv"))), &big);
    QVERIFY(finish(big));
    QVERIFY(big.error);
    QCOMPARE(big.error->code(), StatusCode::invalidArgument);
    QCOMPARE(big.error->message(), tooLarge);

    // Failures a user can meet read as sentences that name what went wrong.
    const struct {
        QUrl item;
        StatusCode code;
        // Just the start is compared, because the text in brackets for a missing file comes from
        // the system and can differ between machines.
        QString start;
    } failures[] = {
        {QUrl::fromLocalFile(dir.filePath("gone.csv")), StatusCode::unknown,
         u"The file \"gone.csv\" could not be read ("_qs},
        {QUrl::fromLocalFile(dir.path()), StatusCode::unknown,
         u"The file \""_qs + dir.dirName() + u"\" could not be read (it is a folder)."_qs},
        {QUrl("https://example.org/guide.csv"), StatusCode::invalidArgument,
         u"Only files on this computer can be dropped here."_qs},
    };
    for (const auto& f : failures) {
        // A fresh Outcome per case is needed: a done flag left from the case before would end the
        // wait at once.
        Outcome<PickedFile> out;
        auto t = capture(files.readDropped(f.item), &out);
        QVERIFY(finish(out));
        QVERIFY2(out.error, qPrintable(f.item.toString()));
        QCOMPARE(out.error->code(), f.code);
        QVERIFY2(out.error->message().startsWith(f.start), qPrintable(out.error->message()));
    }
}

void TestFileService::droppedFiles()
{
    QMimeData data;
    data.setUrls(
        {QUrl("https://example.org/a.csv"), QUrl::fromLocalFile("/tmp/a.csv"), QUrl::fromLocalFile("/tmp/b.csv")});
    // The :: is needed because the test slot of the same name hides the free function. The web
    // address is dropped and the local files keep their order.
    QCOMPARE(::droppedFiles(&data),
             (QList<QUrl>{QUrl::fromLocalFile("/tmp/a.csv"), QUrl::fromLocalFile("/tmp/b.csv")}));
    QCOMPARE(::droppedFiles(nullptr), QList<QUrl>{});
}

void TestFileService::pickCsv()
{
    SelectorFileService files;
    const QDir dir(m_dir.path());

    Outcome<std::optional<PickedFile>> cancelled;
    // A QCoro task runs at once up to its first suspension, so the dialog is already open when
    // capture() returns and openDialog() needs no wait.
    auto a = capture(files.pickCsv(), &cancelled);
    QFileDialog* dialog = openDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
    QCOMPARE(dialog->nameFilters(), QStringList{"CSV or text files (*.csv *.txt)"});
    dialog->reject();
    QVERIFY(finish(cancelled));
    QVERIFY(!cancelled.error);
    // A cancel is a normal result, not an error: the outer optional is set and the inner one is
    // empty.
    QCOMPARE(*cancelled.value, std::nullopt);

    Outcome<std::optional<PickedFile>> chosen;
    auto b = capture(files.pickCsv(), &chosen);
    QVERIFY(dialog = openDialog());
    dialog->selectFile(dir.filePath("small.csv"));
    // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the file
    // dialog's own version still runs.
    static_cast<QDialog*>(dialog)->accept();  // as the Open or Save button does
    QVERIFY(finish(chosen));
    QVERIFY(!chosen.error);
    QCOMPARE((*chosen.value)->name, u"small.csv"_qs);
    QCOMPARE((*chosen.value)->bytes, QByteArray("xxx"));

    Outcome<std::optional<PickedFile>> big;
    auto c = capture(files.pickCsv(), &big);
    QVERIFY(dialog = openDialog());
    dialog->selectFile(dir.filePath("big.csv"));
    static_cast<QDialog*>(dialog)->accept();  // as the Open or Save button does
    QVERIFY(finish(big));
    QVERIFY(big.error);
    QCOMPARE(big.error->message(), tooLarge);
}

void TestFileService::saveText()
{
    SelectorFileService files;
    const QDir dir(m_dir.path());
    const QString target = dir.filePath("template.csv");
    // The target exists beforehand, so the dialog has to ask about replacing it. Its 100 bytes are
    // more than the 47 of the new text, so a write that did not truncate would leave a tail of x.
    writeFile(dir, "template.csv", 100);
    const QString text = u"channel_id,title\nbalita,Balita sa Umaga – ñ\n"_qs;

    Outcome<std::optional<QString>> cancelled;
    auto a = capture(files.saveText(text), &cancelled);
    QFileDialog* dialog = openDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
    QCOMPARE(QFileInfo(dialog->selectedFiles().value(0)).fileName(), u"veltrum-guide-template.csv"_qs);
    dialog->reject();
    QVERIFY(finish(cancelled));
    QCOMPARE(*cancelled.value, std::nullopt);

    Outcome<std::optional<QString>> saved;
    auto b = capture(files.saveText(text), &saved);
    QVERIFY(dialog = openDialog());
    dialog->selectFile(target);
    // The dialog asks before replacing a file; the user agrees.
    QTimer::singleShot(0, [] {
        // accept() below blocks in the event loop of the question box, so this click has to be
        // queued before it. It runs once that loop starts.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->button(QMessageBox::Yes)->click();
    });
    static_cast<QDialog*>(dialog)->accept();  // as the Open or Save button does
    QVERIFY(finish(saved));
    QVERIFY(!saved.error);
    // The first * opens the Outcome's optional, the second the one that is empty on a cancel.
    QCOMPARE(**saved.value, target);
    QFile written(target);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), text.toUtf8());  // UTF-8, no byte-order mark, old content gone
}

void TestFileService::fake()
{
    FakeFileService files;
    // The queue is used from the front: the first call gets the cancel, the second the file that
    // is one byte too large.
    files.picks = {std::nullopt, PickedFile{"big.csv", QByteArray(4'194'305, 'x')}};
    Outcome<std::optional<PickedFile>> cancelled, big;
    auto a = capture(files.pickCsv(), &cancelled);
    auto b = capture(files.pickCsv(), &big);
    QVERIFY(finish(cancelled) && finish(big));
    QCOMPARE(*cancelled.value, std::nullopt);
    QCOMPARE(big.error->message(), tooLarge);
}

// The dialogs are widgets and need a QApplication, which the guiless variant does not create.
QTEST_MAIN(TestFileService)
#include "test_file_service.moc"
