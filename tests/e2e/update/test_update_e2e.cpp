// The whole update on this machine, from the real tooling to the real program: build 10 is
// installed with cmake --install and running; build 11 is published with tavrel-release
// into the update directory the server serves. Once the installer is driven directly;
// then, as a person meets it, the installed console offers build 11 over its login
// screen, "Update now" is clicked on a display of the test's own, and the console
// downloads, proves and swaps itself for build 11 and reopens; a manifest that retires
// build 10, or a server that requires build 11, blocks it instead.
#include <csignal>
#include <optional>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTest>

#include "support/demo_server.h"
#include "support/run_task.h"
#include "tavrel_profile.h"
#include "update/bundle_tools_linux.h"
#include "update/installer.h"
#include "update/manifest_verifier.h"
#include "update/update_exception.h"
#include "x_display.h"

using testsupport::DemoServer;
using testsupport::XDisplay;

namespace {

const QString kProgram = u"/Contents/bin/tavrel-epg"_qs;
// The update palette's accent (primary buttons) and backdrops (the blocking screen).
constexpr QRgb kAccent = 0xFF0A84FF;
constexpr QRgb kBackdropLight = 0xFFF5F5F7;
constexpr QRgb kBackdropDark = 0xFF1E1E20;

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
        QTest::qWait(100);
    return done();
}

// The centre of the lowest accent-filled box inside `region` of `picture`: the primary
// button at the foot of the update card or of the blocking screen.
std::optional<QPoint> primaryButton(const QImage& picture, const QRect& region)
{
    const QRect area = region.intersected(picture.rect());
    int count = 0;
    int lowest = -1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (picture.pixel(x, y) == kAccent) {
                ++count;
                lowest = y;
            }
    if (count < 400)  // less than a button's fill
        return std::nullopt;
    int left = area.right();
    int right = area.left();
    for (int x = area.left(); x <= area.right(); ++x)
        if (picture.pixel(x, lowest - 3) == kAccent) {
            left = std::min(left, x);
            right = std::max(right, x);
        }
    return QPoint((left + right) / 2, lowest - 8);
}

// The card sits in the window's bottom-right corner, over the content.
std::optional<QPoint> offerCardButton(const QImage& picture)
{
    if (picture.isNull())
        return std::nullopt;
    return primaryButton(picture, QRect(picture.width() - 420, picture.height() / 3, 420, picture.height()));
}

// The blocking screen fills the whole window with its backdrop and centres its buttons.
bool showsBlockingScreen(const QImage& picture)
{
    if (picture.isNull())
        return false;
    qint64 backdrop = 0;
    for (int y = 0; y < picture.height(); y += 4)
        for (int x = 0; x < picture.width(); x += 4)
            if (const QRgb p = picture.pixel(x, y); p == kBackdropLight || p == kBackdropDark)
                ++backdrop;
    const qint64 sampled = qint64((picture.height() + 3) / 4) * ((picture.width() + 3) / 4);
    return backdrop * 10 > sampled * 8 && primaryButton(picture, picture.rect());
}

// Whether the window was painted: a freshly mapped one is a single flat colour.
bool drawn(const QImage& picture)
{
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 8)
        for (int x = 0; x < picture.width(); x += 8)
            colours.insert(picture.pixel(x, y));
    return colours.size() > 8;
}

QString savePicture(const QImage& picture, const QString& name)
{
    const QString dir = qEnvironmentVariable("TAVREL_BINARY_DIR") + u"/ui-screenshots/update-e2e"_qs;
    QDir().mkpath(dir);
    const QString path = dir + u'/' + name + u".png"_qs;
    return picture.save(path) ? path : QString();
}

}  // namespace

class TestUpdateE2e : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void swapsTheRunningBundleForTheNewBuild();
    void updateNowOnTheOfferCardReopensTheNewBuild();
    void aRetiredBuildShowsTheBlockingScreen();
    void theServersMinimumBlocksFromItsFirstAnswer();
    void cleanup();

private:
    // A fresh copy of the installed build 10, in a folder of its own named `name`.
    QString freshApp(const QString& name);
    // The server on the ports and with the certificates the console is built for, serving
    // `updates`; false, with the reason in `m_failure`, when it does not come up.
    bool startProfileServer(QProcess& server, const QString& updates, const QStringList& extra);
    // The installed console under the test's display, with a home of its own in `home`.
    void startConsole(QProcess& console, const XDisplay& display, const QString& app, const QString& home,
                      const QString& appearance);

    QTemporaryDir m_dir;
    QString m_binary;
    QString m_build10;  // the installed build 10, never run
    QString m_updates;  // build 11 published
    QString m_retiring;  // build 11 published as the minimum
    int m_port = 0;
    QString m_failure;
    QList<qint64> m_reopened;
};

QString TestUpdateE2e::freshApp(const QString& name)
{
    const QString folder = m_dir.filePath(name);
    QDir().mkpath(folder);
    const QString app = folder + u"/Tavrel EPG.app"_qs;
    return run(u"/bin/cp"_qs, {u"-R"_qs, u"-P"_qs, u"-p"_qs, m_build10, app}) ? app : QString();
}

void TestUpdateE2e::initTestCase()
{
    m_binary = qEnvironmentVariable("TAVREL_BINARY_DIR");
    QVERIFY(!m_binary.isEmpty());
    if (!QFile::exists(m_binary + u"/update-key/update-signing.key"_qs))
        QSKIP("Only the local profile keeps the update signing key in the build tree.");

    // Build 10, installed as a user would.
    const QString prefix = m_dir.filePath(u"prefix"_qs);
    QVERIFY(run(QStringLiteral(TAVREL_CMAKE),
                {u"--install"_qs, m_binary, u"--prefix"_qs, prefix, u"--component"_qs, u"console"_qs, u"--strip"_qs}));
    m_build10 = prefix + u"/lib/tavrel-epg/Tavrel EPG.app"_qs;
    QCOMPARE(versionOf(m_build10 + kProgram), QByteArray("Tavrel EPG 1.0.0 (10)"));

    // Build 11: the same binaries with the release's version and build in Info.plist,
    // published by the release tool with the build's update key, where the console built
    // for this profile looks for its manifest.
    const QString next = m_dir.filePath(u"release/Tavrel EPG.app"_qs);
    QVERIFY(QDir().mkpath(m_dir.filePath(u"release"_qs)));
    QVERIFY(run(u"/bin/cp"_qs, {u"-R"_qs, u"-P"_qs, u"-p"_qs, m_build10, next}));
    QByteArray plist = read(next + u"/Contents/Info.plist"_qs);
    plist.replace("<string>1.0.0</string>", "<string>1.0.1</string>")
        .replace("<string>10</string>", "<string>11</string>");
    QFile plistFile(next + u"/Contents/Info.plist"_qs);
    QVERIFY(plistFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    plistFile.write(plist);
    plistFile.close();
    const QUrl manifestUrl(QString::fromUtf8(tavrel::profile::kUpdateManifestUrl));
    m_port = manifestUrl.port();
    QVERIFY(m_port > 0);
    const QStringList publish{u"publish"_qs,
                              u"--bundle"_qs,
                              next,
                              u"--key"_qs,
                              m_binary + u"/update-key/update-signing.key"_qs,
                              u"--key-id"_qs,
                              QString::fromLatin1(tavrel::profile::kUpdateKeyId),
                              u"--url-base"_qs,
                              u"https://%1:%2"_qs.arg(manifestUrl.host()).arg(m_port),
                              u"--notes"_qs,
                              u"A faster timeline."_qs};
    m_updates = m_dir.filePath(u"updates"_qs);
    QVERIFY(run(m_binary + u"/bin/tavrel-release"_qs, publish + QStringList{u"--out"_qs, m_updates}));
    m_retiring = m_dir.filePath(u"updates-retiring"_qs);
    QVERIFY(run(m_binary + u"/bin/tavrel-release"_qs,
                publish
                    + QStringList{u"--out"_qs, m_retiring, u"--minimum"_qs, u"11"_qs, u"--minimum-reason"_qs,
                                  u"Build 10 can no longer read the guide's new schedule format."_qs}));
}

void TestUpdateE2e::swapsTheRunningBundleForTheNewBuild()
{
    const QString app = freshApp(u"installer"_qs);
    QVERIFY(!app.isEmpty());
    DemoServer server({u"--updates"_qs, m_updates, u"--updates-listen"_qs, u"127.0.0.1:%1"_qs.arg(m_port),
                       u"--app-latest"_qs, u"1.0.1+11"_qs});
    QVERIFY2(server.start(), qPrintable(server.error()));

    // The console of build 10, running from its bundle.
    QProcess console;
    console.setProcessChannelMode(QProcess::ForwardedChannels);
    console.start(app + kProgram, {});
    QVERIFY2(console.waitForStarted(), qPrintable(console.errorString()));
    const qint64 consolePid = console.processId();

    // The manifest, over HTTPS from the update listener, verified with the build's key.
    QNetworkAccessManager network;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(QSslCertificate::fromData(server.ca()));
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
        const QString archive = run(installer.download(entry->latest, {}));
        const QString newApp = run(installer.unpack(archive));
        run(installer.check(newApp, *entry, entry->latest));
        installer.handOff(app, newApp, consolePid);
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
    QCOMPARE(versionOf(app + kProgram), QByteArray("Tavrel EPG 1.0.1 (11)"));
    QVERIFY(read(updateDir + u"/previous/Tavrel EPG.app/Contents/Info.plist"_qs).contains("<string>10</string>"));
    QVERIFY2(waitFor([&] { return !(m_reopened = processesRunning(app + kProgram)).isEmpty(); }, 10000),
             "the new bundle was not opened");
    // It keeps running: it started, and did not fail on its libraries.
    QTest::qWait(1000);
    QCOMPARE(processesRunning(app + kProgram), m_reopened);
}

bool TestUpdateE2e::startProfileServer(QProcess& server, const QString& updates, const QStringList& extra)
{
    const QString data = m_dir.filePath(u"data-"_qs + QFileInfo(updates).fileName());
    server.setProcessChannelMode(QProcess::SeparateChannels);
    server.start(qEnvironmentVariable("TAVREL_SERVER"),
                 QStringList{u"serve"_qs, u"--demo"_qs, u"--data"_qs, data, u"--certs"_qs, m_binary + u"/pki"_qs,
                             u"--updates"_qs, updates, u"--updates-listen"_qs, u"127.0.0.1:%1"_qs.arg(m_port)}
                     + extra);
    QByteArray out;
    QElapsedTimer t;
    t.start();
    while (!out.startsWith("ready\n") && !out.contains("\nready\n") && t.elapsed() < 60000) {
        if (server.state() == QProcess::NotRunning) {
            m_failure = u"The server on the profile's ports stopped (are they taken?): "_qs
                        + QString::fromUtf8(out + server.readAllStandardError());
            return false;
        }
        server.waitForReadyRead(200);
        out += server.readAllStandardOutput();
    }
    m_failure = u"The server did not become ready: "_qs + QString::fromUtf8(out);
    return out.startsWith("ready\n") || out.contains("\nready\n");
}

void TestUpdateE2e::startConsole(QProcess& console, const XDisplay& display, const QString& app, const QString& home,
                                 const QString& appearance)
{
    QProcessEnvironment env = display.environment();
    env.insert(u"HOME"_qs, home);
    env.insert(u"XDG_DATA_HOME"_qs, home + u"/.local/share"_qs);
    env.insert(u"XDG_CONFIG_HOME"_qs, home + u"/.config"_qs);
    env.insert(u"XDG_CACHE_HOME"_qs, home + u"/.cache"_qs);
    console.setProcessEnvironment(env);
    console.setProcessChannelMode(QProcess::ForwardedChannels);
    console.start(app + kProgram, {u"--appearance"_qs, appearance});
}

void TestUpdateE2e::updateNowOnTheOfferCardReopensTheNewBuild()
{
    QProcess server;
    QVERIFY2(startProfileServer(server, m_updates, {u"--app-latest"_qs, u"1.0.1+11"_qs}), qPrintable(m_failure));
    XDisplay display;
    QVERIFY2(!display.name().isEmpty(), "Xvfb did not start");

    for (const QString& appearance : {u"dark"_qs, u"light"_qs}) {
        const QString app = freshApp(u"card-"_qs + appearance);
        const QString home = m_dir.filePath(u"home-card-"_qs + appearance);
        QProcess console;
        startConsole(console, display, app, home, appearance);
        QVERIFY2(console.waitForStarted(), qPrintable(console.errorString()));

        // The launch check finds build 11 and the card comes up over the login screen.
        qulonglong window = 0;
        QImage picture;
        std::optional<QPoint> button;
        QVERIFY2(waitFor(
                     [&] {
                         window = window ? window : display.windowOf(console.processId());
                         picture = window ? display.picture(window) : QImage();
                         return bool(button = offerCardButton(picture));
                     },
                     45000),
                 "no update card with Update now");
        QVERIFY(!savePicture(picture, u"offer-card-"_qs + appearance).isEmpty());
        QVERIFY(!showsBlockingScreen(picture));  // an optional update leaves the console usable
        if (appearance == u"dark"_qs)
            continue;  // the light console is the one updated

        QVERIFY(display.click(window, button->x(), button->y()));
        // It downloads, proves and unpacks build 11, hands it to the swap script and quits.
        QVERIFY2(console.waitForFinished(60000), "the console did not quit for the swap");
        const QString log = home + u"/.local/share/com.veltrum.tavrel-epg/update/helper.log"_qs;
        QVERIFY2(waitFor([&] { return read(log).contains("== done"); }, 30000), read(log).constData());
        QVERIFY2(waitFor([&] { return !(m_reopened = processesRunning(app + kProgram)).isEmpty(); }, 10000),
                 "the new bundle was not opened");
        // The reopened process runs the swapped bundle, which is build 11, and shows its window.
        QCOMPARE(versionOf(QFile::symLinkTarget(u"/proc/%1/exe"_qs.arg(m_reopened.first()))),
                 QByteArray("Tavrel EPG 1.0.1 (11)"));
        QImage reopened;
        QVERIFY2(waitFor(
                     [&] {
                         const qulonglong shown = display.windowOf(m_reopened.first());
                         reopened = shown ? display.picture(shown) : QImage();
                         return !reopened.isNull() && drawn(reopened);
                     },
                     30000),
                 "the reopened console shows no window");
        QVERIFY(!savePicture(reopened, u"reopened"_qs).isEmpty());
    }
}

void TestUpdateE2e::aRetiredBuildShowsTheBlockingScreen()
{
    // The manifest retires build 10: the launch check blocks it before any sign-in.
    QProcess server;
    QVERIFY2(startProfileServer(server, m_retiring, {u"--app-latest"_qs, u"1.0.1+11"_qs}), qPrintable(m_failure));
    XDisplay display;
    QVERIFY2(!display.name().isEmpty(), "Xvfb did not start");

    for (const QString& appearance : {u"light"_qs, u"dark"_qs}) {
        QProcess console;
        startConsole(console, display, freshApp(u"blocked-"_qs + appearance),
                     m_dir.filePath(u"home-blocked-"_qs + appearance), appearance);
        QVERIFY2(console.waitForStarted(), qPrintable(console.errorString()));
        QImage picture;
        QVERIFY2(waitFor(
                     [&] {
                         const qulonglong window = display.windowOf(console.processId());
                         picture = window ? display.picture(window) : QImage();
                         return showsBlockingScreen(picture);
                     },
                     45000),
                 "no blocking screen");
        QVERIFY(!savePicture(picture, u"blocking-screen-"_qs + appearance).isEmpty());
        QCOMPARE(console.state(), QProcess::Running);
    }
}

void TestUpdateE2e::theServersMinimumBlocksFromItsFirstAnswer()
{
    // The manifest offers build 11 without retiring build 10; only the server's answers say
    // build 11 is the minimum, and the login screen asks nothing of it until a sign-in.
    QProcess server;
    QVERIFY2(startProfileServer(server, m_updates, {u"--app-latest"_qs, u"1.0.1+11"_qs, u"--app-minimum"_qs, u"11"_qs}),
             qPrintable(m_failure));
    XDisplay display;
    QVERIFY2(!display.name().isEmpty(), "Xvfb did not start");
    QProcess console;
    startConsole(console, display, freshApp(u"server-minimum"_qs), m_dir.filePath(u"home-server-minimum"_qs),
                 u"light"_qs);
    QVERIFY2(console.waitForStarted(), qPrintable(console.errorString()));
    qulonglong window = 0;
    QImage picture;
    QVERIFY2(waitFor(
                 [&] {
                     window = window ? window : display.windowOf(console.processId());
                     picture = window ? display.picture(window) : QImage();
                     return bool(offerCardButton(picture));
                 },
                 45000),
             "no update card");
    QVERIFY(!showsBlockingScreen(picture));

    // A person signs in with the keyboard; the answer carries the minimum.
    QVERIFY(
        display.type(window, {u"\"viewer\""_qs, u"Tab"_qs, u"\""_qs + DemoServer::password + u"\""_qs, u"Return"_qs}));
    QVERIFY2(waitFor(
                 [&] {
                     picture = display.picture(window);
                     return showsBlockingScreen(picture);
                 },
                 45000),
             "no blocking screen after the sign-in");
    QVERIFY(!savePicture(picture, u"blocking-screen-server-minimum"_qs).isEmpty());
}

void TestUpdateE2e::cleanup()
{
    for (qint64 pid : std::as_const(m_reopened))
        ::kill(pid_t(pid), SIGTERM);
    m_reopened.clear();
}

QTEST_MAIN(TestUpdateE2e)
#include "test_update_e2e.moc"
