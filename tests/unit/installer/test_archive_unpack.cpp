// Unpacking an update archive: a bundle lands whole, and no entry of a hostile archive
// reaches outside the staging folder.
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "zip_writer.h"
#include "update/archive_unpack.h"

using testsupport::ZipEntry;
using Entries = QList<ZipEntry>;
Q_DECLARE_METATYPE(Entries)

class TestArchiveUnpack : public QObject {
    Q_OBJECT
private slots:
    void bundleLandsWhole();
    void refused_data();
    void refused();
    void notAnArchive();
};

void TestArchiveUnpack::bundleLandsWhole()
{
    QTemporaryDir dir;
    const QString zip = dir.filePath(u"update.zip"_qs);
    QVERIFY(testsupport::writeZip(zip, {
                                           {"A.app/", ZipEntry::folder, {}},
                                           {"A.app/Contents/Info.plist", ZipEntry::file, "<plist/>"},
                                           {"A.app/Contents/bin/app", ZipEntry::file, "#!/bin/sh\n", 0755},
                                           {"A.app/Contents/lib/libx.so.1", ZipEntry::file, "elf"},
                                           {"A.app/Contents/lib/libx.so", ZipEntry::link, "libx.so.1"},
                                           {"A.app/Contents/Resources/lib", ZipEntry::link, "../lib"},
                                       }));
    QVERIFY(QDir(dir.path()).mkdir(u"staging"_qs));
    const QString staging = dir.filePath(u"staging"_qs);
    QCOMPARE(unpackArchive(zip, staging), std::nullopt);

    const QString app = staging + u"/A.app/Contents"_qs;
    QFile plist(app + u"/Info.plist"_qs);
    QVERIFY(plist.open(QIODevice::ReadOnly));
    QCOMPARE(plist.readAll(), QByteArray("<plist/>"));
    QVERIFY(QFileInfo(app + u"/bin/app"_qs).isExecutable());
    QVERIFY(!QFileInfo(app + u"/Info.plist"_qs).isExecutable());
    QCOMPARE(QFileInfo(app + u"/lib/libx.so"_qs).symLinkTarget(), app + u"/lib/libx.so.1"_qs);
    QVERIFY(QFileInfo(app + u"/Resources/lib"_qs).isSymLink());
}

void TestArchiveUnpack::refused_data()
{
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<QString>("reason");  // how the first line starts
    const ZipEntry plist{"A.app/Contents/Info.plist", ZipEntry::file, "<plist/>"};
    QTest::newRow("dot-dot") << Entries{plist, {"../escaped", ZipEntry::file, "x"}}
                             << "the entry \"../escaped\" would land outside the update folder.";
    QTest::newRow("dot-dot inside a path") << Entries{{"A.app/../../escaped", ZipEntry::file, "x"}}
                                           << "the entry \"A.app/../../escaped\" would land outside the update folder.";
    QTest::newRow("absolute path") << Entries{{"/tmp/escaped", ZipEntry::file, "x"}}
                                   << "the entry \"/tmp/escaped\" would land outside the update folder.";
    QTest::newRow("link to an absolute path") << Entries{plist, {"A.app/etc", ZipEntry::link, "/etc"}}
                                              << "the link \"A.app/etc\" points outside the update (/etc).";
    QTest::newRow("link climbing out") << Entries{{"A.app/Contents/up", ZipEntry::link, "../../.."}}
                                       << "the link \"A.app/Contents/up\" points outside the update (../../..).";
    QTest::newRow("links that leave together")
        << Entries{{"A.app/t", ZipEntry::link, "."}, {"A.app/e", ZipEntry::link, "t/../.."}}
        << "the link \"A.app/e\" points outside the update";
    QTest::newRow("write through a link")
        << Entries{{"A.app/out", ZipEntry::link, "."}, {"A.app/out/x", ZipEntry::file, "x"}} << "";
}

void TestArchiveUnpack::refused()
{
    QFETCH(Entries, entries);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString zip = dir.filePath(u"update.zip"_qs);
    QVERIFY(testsupport::writeZip(zip, entries));
    QVERIFY(QDir(dir.path()).mkpath(u"a/b/staging"_qs));
    const std::optional<QString> failure = unpackArchive(zip, dir.filePath(u"a/b/staging"_qs));
    QVERIFY(failure);
    QVERIFY2(failure->startsWith(reason), qPrintable(*failure));
    // Nothing beside the staging folder.
    QCOMPARE(QDir(dir.filePath(u"a/b"_qs)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{u"staging"_qs});
    QCOMPARE(QDir(dir.filePath(u"a"_qs)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{u"b"_qs});
    QVERIFY(!QFileInfo::exists(u"/tmp/escaped"_qs));
}

void TestArchiveUnpack::notAnArchive()
{
    QTemporaryDir dir;
    QFile text(dir.filePath(u"update.zip"_qs));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("<html>Not found</html>");
    text.close();
    const std::optional<QString> failure = unpackArchive(text.fileName(), dir.path());
    QVERIFY(failure);
    QVERIFY(!failure->isEmpty());
    QVERIFY(!failure->contains(QLatin1Char('\n')));
}

QTEST_GUILESS_MAIN(TestArchiveUnpack)
#include "test_archive_unpack.moc"
