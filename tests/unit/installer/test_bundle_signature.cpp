// The detached bundle signature: a signed bundle verifies, and any change after signing
// is named.
#include <functional>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "support/signed_bundle.h"
#include "update/bundle_signature.h"

using testsupport::makeBundle;
using testsupport::writeFile;
using Tamper = std::function<void(const QString& app)>;
Q_DECLARE_METATYPE(Tamper)

namespace {

void editSignatureFile(const QString& app, const QByteArray& from, const QByteArray& to)
{
    QFile file(app + u"/"_qs + QLatin1String(BundleSignature::kFile));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    file.close();
    QVERIFY(text.contains(from));
    QVERIFY(writeFile(file.fileName(), text.replace(from, to)));
}

}  // namespace

class TestBundleSignature : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { m_key = testsupport::newBundleKeyPair(); }
    void signedBundleVerifies();
    void changes_data();
    void changes();
    void specialFileCannotBeSigned();
    void wrongKeyFile();

private:
    testsupport::BundleKeyPair m_key;
};

void TestBundleSignature::signedBundleVerifies()
{
    QTemporaryDir dir;
    const QString app = dir.filePath(u"Tavrel EPG.app"_qs);
    QVERIFY(makeBundle(app));
    QCOMPARE(BundleSignature::sign(app, u"test-1"_qs, m_key.privatePem), std::nullopt);
    QCOMPARE(BundleSignature::verify(app, {{u"test-1"_qs, m_key.publicBase64}}), std::nullopt);
    // Signing again (a relabelled bundle) replaces the signature and does not list the old one.
    QCOMPARE(BundleSignature::sign(app, u"test-1"_qs, m_key.privatePem), std::nullopt);
    QCOMPARE(BundleSignature::verify(app, {{u"test-1"_qs, m_key.publicBase64}}), std::nullopt);
}

void TestBundleSignature::changes_data()
{
    QTest::addColumn<Tamper>("tamper");
    QTest::addColumn<QString>("problem");
    QTest::newRow("file changed") << Tamper([](const QString& app) {
        QVERIFY(writeFile(app + u"/Contents/lib/libtavrel-app.so.1"_qs, "librarx"));
    }) << "Contents/lib/libtavrel-app.so.1 was changed after signing.";
    QTest::newRow("file added") << Tamper([](const QString& app) {
        QVERIFY(writeFile(app + u"/Contents/lib/libextra.so"_qs, "more"));
    }) << "Contents/lib/libextra.so was added after signing.";
    QTest::newRow("file removed") << Tamper([](const QString& app) {
        QFile::remove(app + u"/Contents/Resources/Read me.txt"_qs);
    }) << "Contents/Resources/Read me.txt is missing.";
    QTest::newRow("made executable") << Tamper([](const QString& app) {
        QFile::setPermissions(app + u"/Contents/Info.plist"_qs, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }) << "Contents/Info.plist was changed after signing.";
    QTest::newRow("link retargeted") << Tamper([](const QString& app) {
        QFile::remove(app + u"/Contents/lib/libtavrel-app.so"_qs);
        QFile::link(u"/usr/lib/evil.so"_qs, app + u"/Contents/lib/libtavrel-app.so"_qs);
    }) << "Contents/lib/libtavrel-app.so was changed after signing.";
    QTest::newRow("empty folder added") << Tamper([](const QString& app) {
        QDir().mkpath(app + u"/Contents/PlugIns"_qs);
    }) << "Contents/PlugIns was added after signing.";
    QTest::newRow("listing edited to match a change") << Tamper([](const QString& app) {
        editSignatureFile(app, "Contents/Resources/Read me.txt", "Contents/Resources/Read me.TXT");
    }) << "the bundle's signature is wrong.";
    QTest::newRow("signed with another key")
        << Tamper([](const QString& app) { editSignatureFile(app, "\"test-1\"", "\"test-2\""); })
        << "the bundle is signed with an unknown key (test-2).";
    QTest::newRow("signature removed") << Tamper([](const QString& app) {
        QFile::remove(app + u"/"_qs + QLatin1String(BundleSignature::kFile));
    }) << "the bundle is not signed.";
    QTest::newRow("signature file is not JSON") << Tamper([](const QString& app) {
        QVERIFY(writeFile(app + u"/"_qs + QLatin1String(BundleSignature::kFile), "signed, honestly"));
    }) << "the bundle's signature file is not readable.";
}

void TestBundleSignature::changes()
{
    QFETCH(Tamper, tamper);
    QFETCH(QString, problem);
    QTemporaryDir dir;
    const QString app = dir.filePath(u"Tavrel EPG.app"_qs);
    QVERIFY(makeBundle(app));
    QCOMPARE(BundleSignature::sign(app, u"test-1"_qs, m_key.privatePem), std::nullopt);
    tamper(app);
    QCOMPARE(BundleSignature::verify(app, {{u"test-1"_qs, m_key.publicBase64}}), std::optional<QString>(problem));
}

void TestBundleSignature::specialFileCannotBeSigned()
{
    QTemporaryDir dir;
    const QString app = dir.filePath(u"Tavrel EPG.app"_qs);
    QVERIFY(makeBundle(app));
    QCOMPARE(::mkfifo(QFile::encodeName(app + u"/Contents/pipe"_qs).constData(), 0600), 0);
    QCOMPARE(BundleSignature::sign(app, u"test-1"_qs, m_key.privatePem),
             std::optional<QString>(u"Contents/pipe is not a file, folder or link."_qs));
}

void TestBundleSignature::wrongKeyFile()
{
    QTemporaryDir dir;
    const QString app = dir.filePath(u"Tavrel EPG.app"_qs);
    QVERIFY(makeBundle(app));
    QCOMPARE(BundleSignature::sign(app, u"test-1"_qs, "-----BEGIN PRIVATE KEY-----\nnot a key\n"),
             std::optional<QString>(u"the signing key is not a PEM Ed25519 private key."_qs));
    // A trusted key of the wrong length is a configuration fault, said as such.
    QCOMPARE(BundleSignature::sign(app, u"test-1"_qs, m_key.privatePem), std::nullopt);
    QCOMPARE(BundleSignature::verify(app, {{u"test-1"_qs, u"c2hvcnQ="_qs}}),
             std::optional<QString>(u"the trusted key test-1 is not 32 bytes."_qs));
}

QTEST_GUILESS_MAIN(TestBundleSignature)
#include "test_bundle_signature.moc"
