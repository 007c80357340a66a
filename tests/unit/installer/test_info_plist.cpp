// Reading raw values from an app bundle's Info.plist, as plutil -extract KEY raw does.
#include <QTest>

#include "update/info_plist.h"

using OptionalText = std::optional<QString>;
Q_DECLARE_METATYPE(OptionalText)

namespace {

QByteArray plist(const QByteArray& dict)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n"
           + dict + "\n</dict>\n</plist>\n";
}

const QByteArray kBundle = plist("  <key>CFBundleIdentifier</key>\n  <string>com.veltrum.tavrel-epg</string>\n"
                                 "  <key>CFBundleVersion</key><string> 11 </string>\n"
                                 "  <key>Count</key><integer> 7 </integer>\n"
                                 "  <key>Flag</key><true/>\n"
                                 "  <key>Types</key><array><string>a</string></array>\n"
                                 "  <key>Nested</key><dict><key>Inner</key><string>x</string></dict>\n"
                                 "  <key>After</key><string>&lt;ok&gt;</string>");

}  // namespace

class TestInfoPlist : public QObject {
    Q_OBJECT
private slots:
    void values_data();
    void values();
    void unreadable_data();
    void unreadable();
};

void TestInfoPlist::values_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<OptionalText>("value");
    QTest::newRow("string") << "CFBundleIdentifier" << OptionalText(u"com.veltrum.tavrel-epg"_qs);
    QTest::newRow("a string keeps its blanks; the installer trims") << "CFBundleVersion" << OptionalText(u" 11 "_qs);
    QTest::newRow("integer as text") << "Count" << OptionalText(u"7"_qs);
    QTest::newRow("boolean") << "Flag" << OptionalText(u"true"_qs);
    QTest::newRow("array is no raw value") << "Types" << OptionalText();
    QTest::newRow("dictionary is no raw value") << "Nested" << OptionalText();
    QTest::newRow("nested keys are not top-level") << "Inner" << OptionalText();
    QTest::newRow("entities decoded, reading goes on after nesting") << "After" << OptionalText(u"<ok>"_qs);
    QTest::newRow("absent") << "CFBundleShortVersionString" << OptionalText();
}

void TestInfoPlist::values()
{
    QFETCH(QString, key);
    QFETCH(OptionalText, value);
    const std::optional<InfoPlist> info = InfoPlist::parse(kBundle);
    QVERIFY(info);
    QCOMPARE(info->value(key), value);
}

void TestInfoPlist::unreadable_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not XML") << QByteArray("CFBundleVersion = 11");
    QTest::newRow("root is not plist") << QByteArray("<dict><key>a</key><string>b</string></dict>");
    QTest::newRow("plist of an array") << QByteArray("<plist><array/></plist>");
    QTest::newRow("broken XML") << plist("<key>a</key><string>b</strin>");
}

void TestInfoPlist::unreadable()
{
    QFETCH(QByteArray, xml);
    QVERIFY(!InfoPlist::parse(xml));
    QVERIFY(!InfoPlist::load(u"/nonexistent/Info.plist"_qs));
}

QTEST_GUILESS_MAIN(TestInfoPlist)
#include "test_info_plist.moc"
