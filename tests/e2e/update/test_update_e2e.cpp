// The whole update on this machine, from the real tooling to the real program: build 10 is
// installed with cmake --install and running; build 11 is published with tavrel-release
// into the update directory the demo server serves; the installer fetches and proves it
// against the build's own update key, the swap script replaces the running bundle once
// the old console has quit, and the new one is opened from the same place.
#include <csignal>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTest>

#include "support/demo_server.h"
#include "support/free_port.h"
#include "support/run_task.h"
#include "tavrel_profile.h"
#include "update/bundle_tools_linux.h"
#include "update/installer.h"
#include "update/manifest_verifier.h"
#include "update/update_exception.h"

using testsupport::DemoServer;
using testsupport::runTask;

namespace {

const QString kProgram = u"/Contents/bin/tavrel-epg"_qs;

bool run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// What `program --version` prints.
QByteArray versionOf(const QString& program)
{
    QProcess process;
    process.start(program, {u"--version"_qs});
    process.waitForFinished(30000);
    return process.readAllStandardOutput().trimmed();
}

QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The processes running `program`, found through /proc.
QList<qint64> processesRunning(const QString& program)
{
    QList<qint64> found;
    const QStringList pids = QDir(u"/proc"_qs).entryList({u"[0-9]*"_qs}, QDir::Dirs);
    for (const QString& pid : pids)
        if (QFile::symLinkTarget(u"/proc/"_qs + pid + u"/exe"_qs) == program)
            found << pid.toLongLong();
    return found;
}

bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QTest::qWait(50);
    return done();
}

}  // namespace

class TestUpdateE2e : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void swapsTheRunningBundleForTheNewBuild();
    void cleanupTestCase();

private:
    QTemporaryDir m_dir;
    QString m_app;  // where build 10 is installed and runs
    int m_port = 0;
    std::unique_ptr<DemoServer> m_server;
    QList<qint64> m_reopened;
};

void TestUpdateE2e::initTestCase()
{
    const QString binary = qEnvironmentVariable("TAVREL_BINARY_DIR");
    QVERIFY(!binary.isEmpty());
    if (!QFile::exists(binary + u"/update-key/update-signing.key"_qs))
        QSKIP("Only the local profile keeps the update signing key in the build tree.");

    // Build 10, installed as a user would and moved where it runs from.
    const QString prefix = m_dir.filePath(u"prefix"_qs);
    QVERIFY(run(QStringLiteral(TAVREL_CMAKE),
                {u"--install"_qs, binary, u"--prefix"_qs, prefix, u"--component"_qs, u"console"_qs, u"--strip"_qs}));
    QVERIFY(QDir().mkpath(m_dir.filePath(u"Applications"_qs)));
    m_app = m_dir.filePath(u"Applications/Tavrel EPG.app"_qs);
    QVERIFY(QDir().rename(prefix + u"/lib/tavrel-epg/Tavrel EPG.app"_qs, m_app));
    QCOMPARE(versionOf(m_app + kProgram), QByteArray("Tavrel EPG 1.0.0 (10)"));

    // Build 11: the same binaries with the release's version and build in Info.plist,
    // published by the release tool with the build's update key.
    const QString next = m_dir.filePath(u"release/Tavrel EPG.app"_qs);
    QVERIFY(QDir().mkpath(m_dir.filePath(u"release"_qs)));
    QVERIFY(run(u"/bin/cp"_qs, {u"-R"_qs, u"-P"_qs, u"-p"_qs, m_app, next}));
    QByteArray plist = read(next + u"/Contents/Info.plist"_qs);
    plist.replace("<string>1.0.0</string>", "<string>1.0.1</string>")
        .replace("<string>10</string>", "<string>11</string>");
    QFile plistFile(next + u"/Contents/Info.plist"_qs);
    QVERIFY(plistFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    plistFile.write(plist);
    plistFile.close();
    m_port = testsupport::freeLoopbackPort();
    const QString updates = m_dir.filePath(u"updates"_qs);
    QVERIFY(
        run(binary + u"/bin/tavrel-release"_qs,
            {u"publish"_qs, u"--bundle"_qs, next, u"--key"_qs, binary + u"/update-key/update-signing.key"_qs,
             u"--key-id"_qs, QString::fromLatin1(tavrel::profile::kUpdateKeyId), u"--url-base"_qs,
             u"https://localhost:%1"_qs.arg(m_port), u"--out"_qs, updates, u"--notes"_qs, u"A faster timeline."_qs}));

    m_server =
        std::make_unique<DemoServer>(QStringList{u"--updates"_qs, updates, u"--updates-listen"_qs,
                                                 u"127.0.0.1:%1"_qs.arg(m_port), u"--app-latest"_qs, u"1.0.1+11"_qs});
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
}

void TestUpdateE2e::swapsTheRunningBundleForTheNewBuild()
{
    // The console of build 10, running from its bundle.
    QProcess console;
    console.setProcessChannelMode(QProcess::ForwardedChannels);
    console.start(m_app + kProgram, {});
    QVERIFY2(console.waitForStarted(), qPrintable(console.errorString()));
    const qint64 consolePid = console.processId();

    // The manifest, over HTTPS from the update listener, verified with the build's key.
    QNetworkAccessManager network;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(QSslCertificate::fromData(m_server->ca()));
    QNetworkRequest request(QUrl(u"https://localhost:%1/manifest.json"_qs.arg(m_port)));
    request.setSslConfiguration(tls);
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    QSignalSpy fetched(reply.get(), &QNetworkReply::finished);
    QVERIFY(fetched.wait(20000));
    const Manifest manifest = ManifestVerifier::builtIn().verify(reply->readAll());
    const std::optional<AppEntry> entry = manifest.app();
    QVERIFY(entry);
    QCOMPARE(entry->latest.build, qint64(11));
    QCOMPARE(entry->latest.version, u"1.0.1"_qs);

    // Download, prove, unpack and check, as "Update now" does.
    const QString updateDir = m_dir.filePath(u"home/update"_qs);
    BundleSignature::TrustedKeys keys{
        {QString::fromLatin1(tavrel::profile::kUpdateKeyId), QString::fromLatin1(tavrel::profile::kUpdatePublicKey)}};
    Installer installer(AppIdentity::current(), updateDir, std::make_shared<LinuxBundleTools>(keys), tls);
    try {
        const QString archive = runTask(installer.download(entry->latest, {}));
        const QString newApp = runTask(installer.unpack(archive));
        runTask(installer.check(newApp, *entry, entry->latest));
        installer.handOff(m_app, newApp, consolePid);
    } catch (const UpdateException& e) {
        QFAIL(qPrintable(e.message()));
    }

    // The console quits; the script swaps and opens the new bundle in the same place.
    QTest::qWait(300);
    QCOMPARE(console.state(), QProcess::Running);  // the swap waits for it
    console.terminate();
    QVERIFY(console.waitForFinished(10000));
    const QString log = updateDir + u"/helper.log"_qs;
    QVERIFY2(waitFor([&] { return read(log).contains("== done"); }, 30000), read(log).constData());
    QCOMPARE(versionOf(m_app + kProgram), QByteArray("Tavrel EPG 1.0.1 (11)"));
    QVERIFY(read(updateDir + u"/previous/Tavrel EPG.app/Contents/Info.plist"_qs).contains("<string>10</string>"));
    QVERIFY2(waitFor([&] { return !processesRunning(m_app + kProgram).isEmpty(); }, 10000),
             "the new bundle was not opened");
    m_reopened = processesRunning(m_app + kProgram);
    // It keeps running: it started, and did not fail on its libraries.
    QTest::qWait(1000);
    QCOMPARE(processesRunning(m_app + kProgram), m_reopened);
}

void TestUpdateE2e::cleanupTestCase()
{
    for (qint64 pid : std::as_const(m_reopened))
        ::kill(pid_t(pid), SIGTERM);
}

QTEST_MAIN(TestUpdateE2e)
#include "test_update_e2e.moc"
