// The swap script in a temporary folder: it waits for the app to quit, swaps the bundles
// and opens the new one; a failed copy puts the old bundle back and opens it; an app that
// does not quit leaves everything as it was.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "update/swap_script.h"

namespace {

void write(const QString& path, const QByteArray& bytes, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    if (executable)
        QVERIFY(file.setPermissions(file.permissions() | QFile::ExeOwner));
}

QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class TestUpdateSwap : public QObject {
    Q_OBJECT
private slots:
    void init();
    void swapsOnceTheAppQuits();
    void failedCopyRestores_data();
    void failedCopyRestores();
    void appThatDoesNotQuitChangesNothing();

private:
    // A bundle whose program notes `label` in the marker file when it is opened.
    void makeBundle(const QString& app, const QByteArray& label, bool withInfoPlist = true);
    // Runs the script to its end for the process `pid`; returns its exit code.
    int runSwap(qint64 pid, const QString& newApp, int tries = 600);
    QByteArray opened(int waitMs);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_cur, m_new, m_prev, m_log, m_marker;
};

void TestUpdateSwap::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    const QString apps = m_dir->filePath(u"Applications"_qs);
    const QString update = m_dir->filePath(u"update"_qs);
    m_cur = apps + u"/Tavrel EPG.app"_qs;  // a space, as in the real name
    m_new = update + u"/staging/Tavrel EPG.app"_qs;
    m_prev = update + u"/previous"_qs;
    m_log = update + u"/helper.log"_qs;
    m_marker = m_dir->filePath(u"opened.txt"_qs);
    write(update + u"/helper.sh"_qs, swapScript(SwapPlatform::gnuLinux));
    write(update + u"/open.sh"_qs, bundleOpener(), true);
    makeBundle(m_cur, "old");
    makeBundle(m_new, "new");
}

void TestUpdateSwap::makeBundle(const QString& app, const QByteArray& label, bool withInfoPlist)
{
    if (withInfoPlist)
        write(app + u"/Contents/Info.plist"_qs, "<plist>" + label + "</plist>");
    write(app + u"/Contents/bin/tavrel-epg"_qs,
          "#!/bin/sh\necho " + label + " >> '" + QFile::encodeName(m_marker) + "'\n", true);
}

int TestUpdateSwap::runSwap(qint64 pid, const QString& newApp, int tries)
{
    QProcess script;
    script.setProcessChannelMode(QProcess::ForwardedChannels);
    const QString update = m_dir->filePath(u"update"_qs);
    script.start(u"/bin/sh"_qs, {update + u"/helper.sh"_qs, QString::number(pid), m_cur, newApp, m_prev,
                                 update + u"/open.sh"_qs, m_log, QString::number(tries)});
    // The event loop runs meanwhile, so a child that quit is reaped and stops existing.
    QElapsedTimer t;
    t.start();
    while (!script.waitForFinished(20) && t.elapsed() < 30000)
        QCoreApplication::processEvents();
    return script.state() == QProcess::NotRunning ? script.exitCode() : -1;
}

QByteArray TestUpdateSwap::opened(int waitMs)
{
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(m_marker) && t.elapsed() < waitMs)
        QTest::qWait(20);
    QTest::qWait(50);
    return read(m_marker);
}

void TestUpdateSwap::swapsOnceTheAppQuits()
{
    // Left over from an earlier update: replaced.
    makeBundle(m_prev + u"/Tavrel EPG.app"_qs, "stale");
    QProcess app;
    app.start(u"sleep"_qs, {u"0.6"_qs});
    QVERIFY(app.waitForStarted());
    const qint64 pid = app.processId();
    QElapsedTimer t;
    t.start();
    QCOMPARE(runSwap(pid, m_new), 0);
    QVERIFY2(t.elapsed() >= 400, "the script did not wait for the app to quit");

    QCOMPARE(read(m_cur + u"/Contents/Info.plist"_qs), QByteArray("<plist>new</plist>"));
    QCOMPARE(read(m_prev + u"/Tavrel EPG.app/Contents/Info.plist"_qs), QByteArray("<plist>old</plist>"));
    QVERIFY(!QFile::exists(m_new));
    QVERIFY(QFileInfo(m_cur + u"/Contents/bin/tavrel-epg"_qs).isExecutable());
    QCOMPARE(opened(5000), QByteArray("new\n"));
    const QByteArray log = read(m_log);
    QVERIFY2(log.startsWith("== ")
                 && log.contains(" helper start pid=" + QByteArray::number(pid) + " cur=" + QFile::encodeName(m_cur)),
             log.constData());
    QVERIFY2(log.contains("swapped; opening\n== done\n"), log.constData());
}

void TestUpdateSwap::failedCopyRestores_data()
{
    QTest::addColumn<bool>("newExists");
    QTest::addColumn<QByteArray>("reason");
    QTest::newRow("the copy fails") << false << QByteArray("cp failed");
    QTest::newRow("the copy has no Info.plist") << true << QByteArray("the copy has no Info.plist");
}

void TestUpdateSwap::failedCopyRestores()
{
    QFETCH(bool, newExists);
    QFETCH(QByteArray, reason);
    QString newApp = m_new;
    if (newExists) {
        QFile::remove(m_new + u"/Contents/Info.plist"_qs);
    } else {
        newApp = m_dir->filePath(u"update/staging/missing.app"_qs);
    }
    QProcess gone;
    gone.start(u"true"_qs);
    QVERIFY(gone.waitForStarted());
    const qint64 pid = gone.processId();
    QVERIFY(gone.waitForFinished());

    QCOMPARE(runSwap(pid, newApp), 1);
    QCOMPARE(read(m_cur + u"/Contents/Info.plist"_qs), QByteArray("<plist>old</plist>"));
    QVERIFY(!QFile::exists(m_prev + u"/Tavrel EPG.app"_qs));
    QCOMPARE(opened(5000), QByteArray("old\n"));
    const QByteArray log = read(m_log);
    QVERIFY2(log.contains("restoring the previous app: " + reason + "\n"), log.constData());
    QVERIFY2(!log.contains("== done"), log.constData());
}

void TestUpdateSwap::appThatDoesNotQuitChangesNothing()
{
    // This test process is the app that does not quit; 10 looks take a second.
    QCOMPARE(runSwap(QCoreApplication::applicationPid(), m_new, 10), 2);
    QCOMPARE(read(m_cur + u"/Contents/Info.plist"_qs), QByteArray("<plist>old</plist>"));
    QCOMPARE(read(m_new + u"/Contents/Info.plist"_qs), QByteArray("<plist>new</plist>"));
    QVERIFY(!QFile::exists(m_prev));
    QCOMPARE(opened(300), QByteArray());
    QVERIFY2(read(m_log).endsWith("app still running after 1 s; nothing changed\n"), read(m_log).constData());
}

QTEST_GUILESS_MAIN(TestUpdateSwap)
#include "test_update_swap.moc"
