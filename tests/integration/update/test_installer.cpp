// The installer against the server's update listener: a release is downloaded, proven,
// unpacked and checked, and each way a release can be wrong stops it with its sentence.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTest>

#include "archive_pack.h"
#include "support/demo_server.h"
#include "support/free_port.h"
#include "support/run_task.h"
#include "support/signed_bundle.h"
#include "unit/installer/zip_writer.h"
#include "update/bundle_signature.h"
#include "update/bundle_tools_linux.h"
#include "update/installer.h"
#include "update/update_exception.h"

using testsupport::DemoServer;
using testsupport::writeFile;
using testsupport::ZipEntry;
using Entries = QList<ZipEntry>;
// Makes the list storable in a QVariant, which addColumn and QFETCH need to carry it through a
// test's data table.
Q_DECLARE_METATYPE(Entries)

namespace {

const QString kBundleId = u"com.veltrum.tavrel-epg"_qs;

}  // namespace

// The tests share one server, one signing key pair and one folder, all set up in initTestCase().
// Each test publishes or builds what it needs and then drives an Installer through download,
// unpack and check, or through the single step it wants to see fail.
class TestInstaller : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void installsARelease();
    void downloadFailures_data();
    void downloadFailures();
    void unpackFailures_data();
    void unpackFailures();
    void checkFailures_data();
    void checkFailures();

private:
    // A release of build 11 named `name` in the update directory, made from the bundle at
    // `app`; `sign` signs the bundle first.
    Release publish(const QString& app, const QString& name, bool sign = true);
    QString makeBundle(const QString& where, const QString& identifier = kBundleId, const QString& build = u"11"_qs);
    // With `trustServer` false the server's CA is left out of the TLS configuration, so its
    // certificate cannot be verified.
    Installer installer(const QString& updateDir, bool trustServer = true) const;
    AppEntry entry(const Release& release) const { return AppEntry{kBundleId, release, std::nullopt, {}}; }
    // The message of the UpdateException that `step` throws, or an empty string when it succeeds.
    QString failureOf(const std::function<void()>& step);

    // Declared before m_server, so it is destroyed after it and the served directory outlives the
    // server.
    QTemporaryDir m_dir;
    testsupport::BundleKeyPair m_key;
    int m_port = 0;
    std::unique_ptr<DemoServer> m_server;
};

void TestInstaller::initTestCase()
{
    m_key = testsupport::newBundleKeyPair();
    QVERIFY(QDir(m_dir.path()).mkpath(u"updates"_qs));
    // The port is chosen before the server starts because it is needed twice: in the listen
    // argument here and in the URLs that publish() builds.
    m_port = testsupport::freeLoopbackPort();
    m_server = std::make_unique<DemoServer>(QStringList{u"--updates"_qs, m_dir.filePath(u"updates"_qs),
                                                        u"--updates-listen"_qs, u"127.0.0.1:%1"_qs.arg(m_port)});
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
}

QString TestInstaller::makeBundle(const QString& where, const QString& identifier, const QString& build)
{
    const QString app = m_dir.filePath(where) + u"/Tavrel EPG.app"_qs;
    // The function returns a value, so QVERIFY, which leaves with a plain return, cannot be used;
    // a broken fixture ends the whole run instead.
    if (!testsupport::makeBundle(app, identifier, build))
        qFatal("cannot make the bundle %s", qPrintable(app));
    return app;
}

Release TestInstaller::publish(const QString& app, const QString& name, bool sign)
{
    // Signing has to come before packing, or the archive would hold the unsigned bundle.
    if (sign)
        BundleSignature::sign(app, u"test-key"_qs, m_key.privatePem);
    const QString zip = m_dir.filePath(u"updates/"_qs + name);
    // Several tests and rows publish under the same name, so the archive of the previous one is
    // removed first.
    QFile::remove(zip);
    const std::optional<QString> packed = packArchive(app, zip);
    if (packed)
        qFatal("cannot pack %s: %s", qPrintable(app), qPrintable(*packed));
    QFile file(zip);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    Release release;
    release.version = u"1.0.1"_qs;
    // Matches the default build of makeBundle(), so check() accepts the release unless a test
    // changes one of the two.
    release.build = 11;
    release.zipUrl = u"https://localhost:%1/%2"_qs.arg(m_port).arg(name);
    // Digest and size are taken from the packed file itself, so an unmodified release describes
    // exactly what the server sends. The failure rows then distort one value at a time.
    release.sha256 = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    release.size = bytes.size();
    return release;
}

Installer TestInstaller::installer(const QString& updateDir, bool trustServer) const
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Adds to the default certificates instead of replacing them; the "untrusted" row skips this
    // and expects the TLS connection to be refused.
    if (trustServer)
        tls.addCaCertificates(QSslCertificate::fromData(m_server->ca()));
    AppIdentity identity = AppIdentity::current();
    // The only trusted key carries the id "test-key", the same id the tests sign with. Signing
    // under another id or key would make check() fail.
    return Installer(
        identity, updateDir,
        std::make_shared<LinuxBundleTools>(BundleSignature::TrustedKeys{{u"test-key"_qs, m_key.publicBase64}}), tls);
}

QString TestInstaller::failureOf(const std::function<void()>& step)
{
    // Only UpdateException becomes text. Any other exception passes through and fails the test, so
    // an unexpected error is not mistaken for an expected refusal.
    try {
        step();
    } catch (const UpdateException& e) {
        return e.message();
    }
    return {};
}

// The good path in its required order: download() yields the archive path that unpack() takes, and
// unpack() yields the app path that check() takes.
void TestInstaller::installsARelease()
{
    const Release release = publish(makeBundle(u"build11"_qs), u"tavrel-epg-11.zip"_qs);
    const QString updateDir = m_dir.filePath(u"home/update"_qs);
    Installer installing = installer(updateDir);

    QList<std::pair<qint64, qint64>> progress;
    const QString archive = run(installing.download(release, [&](qint64 received, qint64 total) {
        progress << std::pair{received, total};
    }));
    QCOMPARE(archive, updateDir + u"/tavrel-epg-11.zip"_qs);
    // The ".part" name is for an unfinished download; once the archive has its final name, nothing
    // may remain under it.
    QVERIFY(!QFile::exists(archive + u".part"_qs));
    QVERIFY(!progress.isEmpty());
    // The last report must show the full size as both received and total, and the loop below
    // demands strictly rising counts, so a repeated report fails too.
    QCOMPARE(progress.last(), (std::pair<qint64, qint64>{release.size, release.size}));
    for (qsizetype i = 1; i < progress.size(); ++i)
        QVERIFY(progress[i].first > progress[i - 1].first);

    const QString app = run(installing.unpack(archive));
    QCOMPARE(app, updateDir + u"/staging/Tavrel EPG.app"_qs);
    // The executable permission has to survive both packing and unpacking, or the installed
    // program could not be started.
    QVERIFY(QFileInfo(app + u"/Contents/bin/tavrel-epg"_qs).isExecutable());
    run(installing.check(app, entry(release), release));

    // A second download replaces the first archive.
    run(installing.download(release, {}));
    // The pattern "*.zip*" also matches "tavrel-epg-11.zip.part", so a leftover partial file would
    // show up as a second entry.
    QCOMPARE(QDir(updateDir).entryList({u"*.zip*"_qs}), QStringList{u"tavrel-epg-11.zip"_qs});
}

void TestInstaller::downloadFailures_data()
{
    // Names the one thing downloadFailures() alters in an otherwise good release. The size rows
    // describe the announced size, so "smaller size" is the case where the download turns out too
    // large.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("message");  // how it starts
    QTest::newRow("wrong digest") << "sha256"
                                  << "The download does not match its checksum; it was discarded.";
    QTest::newRow("larger than announced") << "smaller size"
                                           << "The download is larger than announced; it was stopped.";
    QTest::newRow("smaller than announced") << "larger size"
                                            << "The download is incomplete (";
    QTest::newRow("not on the server") << "missing"
                                       << "The update server answered 404.";
    QTest::newRow("plain http") << "http"
                                << "The update address is not a secure web address.";
    QTest::newRow("untrusted server") << "untrusted"
                                      << "The update server could not be trusted (";
    QTest::newRow("nobody listening") << "closed port"
                                      << "Cannot reach the update server (";
}

void TestInstaller::downloadFailures()
{
    QFETCH(QString, change);
    QFETCH(QString, message);
    Release release = publish(makeBundle(u"build11"_qs), u"tavrel-epg-11.zip"_qs);
    // The replacement digest keeps the 64 hex digits of a SHA-256, so it differs in value and not
    // in form. For "missing", the address points to build 12, which is never published; for
    // "closed port", to a port other than the server's.
    if (change == u"sha256")
        release.sha256 = QString(64, u'0');
    else if (change == u"smaller size")
        release.size = release.size / 2;
    else if (change == u"larger size")
        release.size += 1000;
    else if (change == u"missing")
        release.zipUrl.replace(u"-11.zip"_qs, u"-12.zip"_qs);
    else if (change == u"http")
        release.zipUrl.replace(u"https:"_qs, u"http:"_qs);
    else if (change == u"closed port")
        release.zipUrl.replace(QString::number(m_port), QString::number(testsupport::freeLoopbackPort()));
    // A fresh folder for each row: the shared "home/update" may already hold the archive from
    // installsARelease(), which would break the check that no archive was left.
    QTemporaryDir home;
    const QString updateDir = home.filePath(u"update"_qs);
    Installer installing = installer(updateDir, change != u"untrusted");

    const QString failure = failureOf([&] { run(installing.download(release, {})); });
    QVERIFY2(failure.startsWith(message), qPrintable(failure));
    QVERIFY(!QFile::exists(updateDir + u"/tavrel-epg-11.zip"_qs));
    // Takes the added 1000 off again to get the real size: an archive of 5000 bytes announced as
    // 6000 must give "5000 of 6000 bytes".
    if (change == u"larger size")
        QCOMPARE(failure,
                 u"The download is incomplete (%1 of %2 bytes)."_qs.arg(release.size - 1000).arg(release.size));
    // Checked for this row alone, since its message promises that the download was discarded.
    if (change == u"sha256")
        QVERIFY(!QFile::exists(updateDir + u"/tavrel-epg-11.zip.part"_qs));
}

void TestInstaller::unpackFailures_data()
{
    QTest::addColumn<Entries>("entries");  // none: not a ZIP archive
    QTest::addColumn<QString>("message");
    const ZipEntry plistA{"A.app/Contents/Info.plist", ZipEntry::file, "<plist/>"};
    const ZipEntry plistB{"B.app/Contents/Info.plist", ZipEntry::file, "<plist/>"};
    QTest::newRow("two apps") << Entries{plistA, plistB} << "The update does not contain exactly one app.";
    QTest::newRow("no app") << Entries{{"readme.txt", ZipEntry::file, "x"}}
                            << "The update does not contain exactly one app.";
    // An app counts only at the top level of the archive, so one inside "update/" is the same as
    // none.
    QTest::newRow("app one level down") << Entries{{"update/A.app/Contents/Info.plist", ZipEntry::file, "x"}}
                                        << "The update does not contain exactly one app.";
    // Seen from "home/update/staging", two steps up lead to "home", so the entry would land at
    // "home/evil", the path unpackFailures() looks for afterwards.
    QTest::newRow("escaping entry") << Entries{plistA, {"../../evil", ZipEntry::file, "x"}}
                                    << "The update could not be unpacked: the entry \"../../evil\" would land "
                                       "outside the update folder.";
    QTest::newRow("not a ZIP") << Entries{} << "The update could not be unpacked: ";
}

void TestInstaller::unpackFailures()
{
    QFETCH(Entries, entries);
    QFETCH(QString, message);
    const QString archive = m_dir.filePath(u"payload.zip"_qs);
    QFile::remove(archive);
    // An empty list selects a file that is no archive at all, HTML under a ZIP name.
    if (entries.isEmpty())
        QVERIFY(writeFile(archive, "<html>a login page</html>"));
    else
        QVERIFY(testsupport::writeZip(archive, entries));
    const QString updateDir = m_dir.filePath(u"home/update"_qs);
    // A staging folder left from an earlier attempt does not count.
    QVERIFY(writeFile(updateDir + u"/staging/Old.app/Contents/Info.plist"_qs, "<plist/>"));
    // If unpack() kept Old.app, the "no app" row would find exactly one app and pass where it must
    // fail.
    Installer installing = installer(updateDir);
    const QString failure = failureOf([&] { run(installing.unpack(archive)); });
    QVERIFY2(failure.startsWith(message), qPrintable(failure));
    QVERIFY(!QFileInfo::exists(m_dir.filePath(u"home/evil"_qs)));
}

void TestInstaller::checkFailures_data()
{
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("build");
    QTest::addColumn<QString>("tamper");
    QTest::addColumn<QString>("message");
    QTest::newRow("another app") << "com.example.other"
                                 << "11"
                                 << ""
                                 << "The update is for another app (com.example.other), not com.veltrum.tavrel-epg.";
    // The bundle is correctly signed and has the right identifier, so the build number is the only
    // thing left to object to.
    QTest::newRow("another build") << kBundleId << "12"
                                   << ""
                                   << "The update is build 12, not the announced build 11.";
    QTest::newRow("changed after signing") << kBundleId << "11"
                                           << "change"
                                           << "The update failed its signature check: Contents/lib/libtavrel-app.so.1 "
                                              "was changed after signing.";
    QTest::newRow("not signed") << kBundleId << "11"
                                << "unsigned"
                                << "The update failed its signature check: the bundle is not signed.";
}

void TestInstaller::checkFailures()
{
    QFETCH(QString, identifier);
    QFETCH(QString, build);
    QFETCH(QString, tamper);
    QFETCH(QString, message);
    const QString app = makeBundle(u"check"_qs, identifier, build);
    // sign() answers with an error text, so nullopt means that it worked. An empty `tamper` leaves
    // the bundle signed and untouched.
    if (tamper != u"unsigned")
        QCOMPARE(BundleSignature::sign(app, u"test-key"_qs, m_key.privatePem), std::nullopt);
    // Written after signing, so the file no longer matches what the signature covers.
    if (tamper == u"change")
        QVERIFY(writeFile(app + u"/Contents/lib/libtavrel-app.so.1"_qs, "patched"));
    // No download takes place here, so the build is the only release field set; entry() supplies
    // the expected identifier.
    Release release;
    release.build = 11;
    Installer installing = installer(m_dir.filePath(u"home/update"_qs));
    QCOMPARE(failureOf([&] { run(installing.check(app, entry(release), release)); }), message);
}

QTEST_GUILESS_MAIN(TestInstaller)
#include "test_installer.moc"
