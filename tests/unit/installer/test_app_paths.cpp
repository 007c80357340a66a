// Finding the running bundle, whether it can replace itself, and the update directory.
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "update/app_paths.h"
#include "update/bundle_version.h"

using OptionalText = std::optional<QString>;
// Lets the type be a test data column, where an empty optional can mean "no result" and stay
// distinct from empty text.
Q_DECLARE_METATYPE(OptionalText)
using OptionalVersion = std::optional<BundleVersion>;
Q_DECLARE_METATYPE(OptionalVersion)

namespace {
// These sentences are compared whole, so a change of wording in the application has to be repeated
// here.
const QString kNotBundle = u"This copy of Tavrel EPG is not running from an app bundle, so it cannot update itself."_qs;
const QString kMove = u"Move Tavrel EPG to Applications first, then open it from there."_qs;
}  // namespace

// Checks how a program path leads to its bundle, what keeps a bundle from being replaced, where
// updates are stored and which version a bundle reports. Each slot ending in _data fills the table
// for the slot of the same name.
class TestAppPaths : public QObject {
    Q_OBJECT
private slots:
    void appPath_data();
    void appPath();
    void locationProblem_data();
    void locationProblem();
    void probeLeavesNothing();
    void updateDir_data();
    void updateDir();
    void bundleVersion_data();
    void bundleVersion();
};

void TestAppPaths::appPath_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<OptionalText>("app");
    QTest::newRow("macOS bundle") << "/Applications/Tavrel EPG.app/Contents/MacOS/Tavrel EPG"
                                  << OptionalText(u"/Applications/Tavrel EPG.app"_qs);
    QTest::newRow("Linux bundle") << "/home/ana/.local/lib/tavrel-epg/Tavrel EPG.app/Contents/bin/tavrel-epg"
                                  << OptionalText(u"/home/ana/.local/lib/tavrel-epg/Tavrel EPG.app"_qs);
    // The search goes by the last .app in the path, so a bundle nested in another one is found
    // rather than its container.
    QTest::newRow("the last .app counts")
        << "/x/Outer.app/Contents/Inner.app/Contents/bin/p" << OptionalText(u"/x/Outer.app/Contents/Inner.app"_qs);
    QTest::newRow("a build folder") << "/work/build/bin/tavrel-epg" << OptionalText();
    // Contents must follow the .app folder directly, and the next row shows that something must
    // come after Contents too.
    QTest::newRow("Contents is not next") << "/x/Tavrel EPG.app/bin/tavrel-epg" << OptionalText();
    QTest::newRow("nothing after Contents") << "/x/Tavrel EPG.app/Contents" << OptionalText();
    // The search does not go back to Outer.app once the last .app, helpers.app, turns out to have
    // no Contents after it.
    QTest::newRow("a last .app without Contents hides an outer bundle")
        << "/x/Outer.app/Contents/helpers.app/tool" << OptionalText();
    QTest::newRow("empty") << "" << OptionalText();
}

void TestAppPaths::appPath()
{
    QFETCH(QString, executable);
    QFETCH(OptionalText, app);
    // Works on the text of the path alone; none of these folders is created.
    QCOMPARE(appPathFromExecutable(executable), app);
}

void TestAppPaths::locationProblem_data()
{
    QTest::addColumn<OptionalText>("app");
    QTest::addColumn<OptionalText>("problem");
    QTest::newRow("no bundle") << OptionalText() << OptionalText(kNotBundle);
    QTest::newRow("disk image") << OptionalText(u"/Volumes/Tavrel EPG/Tavrel EPG.app"_qs) << OptionalText(kMove);
    // macOS runs a quarantined application from such a temporary, read-only place, so it gets the
    // same advice as a disk image.
    QTest::newRow("translocated") << OptionalText(u"/private/var/folders/x/AppTranslocation/1/d/Tavrel EPG.app"_qs)
                                  << OptionalText(kMove);
    // Fails on any system because the folder does not exist, whatever rights the test runs with.
    QTest::newRow("folder that cannot take a file")
        << OptionalText(u"/nonexistent-folder/Tavrel EPG.app"_qs) << OptionalText(kMove);
    // The folder around the bundle decides; the bundle itself does not exist here.
    QTest::newRow("writable folder") << OptionalText(QDir::tempPath() + u"/Tavrel EPG.app"_qs) << OptionalText();
}

void TestAppPaths::locationProblem()
{
    QFETCH(OptionalText, app);
    QFETCH(OptionalText, problem);
    QCOMPARE(installLocationProblem(app), problem);
}

void TestAppPaths::probeLeavesNothing()
{
    QTemporaryDir dir;
    // Finding out whether the folder takes a file may leave one behind, so the listing below
    // includes hidden entries and must be empty.
    QVERIFY(!installLocationProblem(dir.filePath(u"Tavrel EPG.app"_qs)));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

void TestAppPaths::updateDir_data()
{
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QByteArray>("dataHome");
    QTest::addColumn<QString>("dir");
#ifdef Q_OS_MACOS
    // The second column stays empty on macOS, where the directory comes from the home folder.
    QTest::newRow("home") << QByteArray("/Users/ana") << QByteArray()
                          << u"/Users/ana/Library/Application Support/com.veltrum.tavrel-epg/update"_qs;
    // Without a home the path starts at the root instead of becoming relative or empty.
    QTest::newRow("no home") << QByteArray() << QByteArray()
                             << u"/Library/Application Support/com.veltrum.tavrel-epg/update"_qs;
#else
    QTest::newRow("XDG_DATA_HOME") << QByteArray("/home/ana") << QByteArray("/data/ana")
                                   << u"/data/ana/com.veltrum.tavrel-epg/update"_qs;
    QTest::newRow("default data home") << QByteArray("/home/ana") << QByteArray()
                                       << u"/home/ana/.local/share/com.veltrum.tavrel-epg/update"_qs;
    // The XDG rules allow only absolute paths here, so "data" falls back to the default below the
    // home folder.
    QTest::newRow("relative XDG_DATA_HOME is ignored")
        << QByteArray("/home/ana") << QByteArray("data") << u"/home/ana/.local/share/com.veltrum.tavrel-epg/update"_qs;
    QTest::newRow("no home") << QByteArray() << QByteArray() << u"/.local/share/com.veltrum.tavrel-epg/update"_qs;
#endif
}

void TestAppPaths::updateDir()
{
    QFETCH(QByteArray, home);
    QFETCH(QByteArray, dataHome);
    QFETCH(QString, dir);
    // The environment belongs to the whole process, so the old values are kept for the tests that
    // follow.
    const QByteArray savedHome = qgetenv("HOME");
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    // Empty means unset, so a variable that was missing before is removed again, not left behind
    // empty.
    auto set = [](const char* name, const QByteArray& value) {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    set("HOME", home);
    set("XDG_DATA_HOME", dataHome);
    // Read between setting and restoring. The comparison comes last because a failed QCOMPARE
    // returns at once and would skip the restoring.
    const QString found = updateDirFor();
    set("HOME", savedHome);
    set("XDG_DATA_HOME", savedData);
    QCOMPARE(found, dir);
}

void TestAppPaths::bundleVersion_data()
{
    QTest::addColumn<QByteArray>("dict");
    QTest::addColumn<OptionalVersion>("version");
    const QByteArray id = "<key>CFBundleIdentifier</key><string>com.veltrum.tavrel-epg</string>";
    const QByteArray version = "<key>CFBundleShortVersionString</key><string>1.0.1</string>";
    // Spaces around the build number are accepted: " 11 " reads as 11, while "11a" further down
    // gives no version at all.
    QTest::newRow("this app") << id + version + "<key>CFBundleVersion</key><string> 11 </string>"
                              << OptionalVersion(BundleVersion{u"1.0.1"_qs, 11});
    // Version and build are fine here; the foreign identifier alone rejects the bundle.
    QTest::newRow("another app") << "<key>CFBundleIdentifier</key><string>com.example.other</string>" + version
                                        + "<key>CFBundleVersion</key><string>11</string>"
                                 << OptionalVersion();
    QTest::newRow("no build") << id + version << OptionalVersion();
    QTest::newRow("build is not a number")
        << id + version + "<key>CFBundleVersion</key><string>11a</string>" << OptionalVersion();
    QTest::newRow("no version") << id + "<key>CFBundleVersion</key><string>11</string>" << OptionalVersion();
    // Empty content makes the test write no file at all, which differs from a file with an empty
    // dict.
    QTest::newRow("no Info.plist") << QByteArray() << OptionalVersion();
}

void TestAppPaths::bundleVersion()
{
    QFETCH(QByteArray, dict);
    QFETCH(OptionalVersion, version);
    QTemporaryDir dir;
    const QString app = dir.filePath(u"Tavrel EPG.app"_qs);
    QVERIFY(QDir().mkpath(app + u"/Contents/bin"_qs));
    // The block also ends the life of the QFile, which closes it and flushes the text before the
    // bundle is read.
    if (!dict.isEmpty()) {
        QFile plist(app + u"/Contents/Info.plist"_qs);
        QVERIFY(plist.open(QIODevice::WriteOnly));
        plist.write("<plist version=\"1.0\"><dict>" + dict + "</dict></plist>");
    }
    // The program file is never created; its path is enough to find the bundle and the Info.plist
    // in it.
    QCOMPARE(bundleVersionOf(app + u"/Contents/bin/tavrel-epg"_qs, u"com.veltrum.tavrel-epg"_qs), version);
    // A program outside any bundle keeps the build's own values.
    QCOMPARE(bundleVersionOf(dir.filePath(u"bin/tavrel-epg"_qs), u"com.veltrum.tavrel-epg"_qs), OptionalVersion());
}

// Paths, files and environment need no window system, so the tests run without a GUI application.
QTEST_GUILESS_MAIN(TestAppPaths)
#include "test_app_paths.moc"
