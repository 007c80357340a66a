// Reading schedule files on the server: what each line becomes, and which files are
// refused as a whole.
#include <QTest>

#include "imports/import_file.h"
#include "service_error.h"

using tavrel::server::ImportLine;
using tavrel::server::readImportFile;
using tavrel::server::ServiceError;

namespace {
// 2026-12-24 00:00 in Manila, as Unix seconds.
constexpr qint64 kChristmasEve = 1798070400 - 8 * 3600;
}  // namespace

// Checks the two ways a schedule file can fail. A fault in one line is returned as text in that
// line's error, so the rest of the file still yields lines, while a fault of the file as a whole
// throws ServiceError. Qt Test pairs each _data slot with the slot of the same name and runs that
// slot once per row, so column names and types must match what QFETCH asks for. The two remaining
// slots are plain tests, one for line numbers and one that feeds the server's own template back
// through the reader.
class TestImportFile : public QObject {
    Q_OBJECT
private slots:
    void lineBecomesProgramme_data();
    void lineBecomesProgramme();
    void lineErrors_data();
    void lineErrors();
    void lineNumbersArePhysical();
    void fileRefused_data();
    void fileRefused();
    void templateReadsClean();
};

void TestImportFile::lineBecomesProgramme_data()
{
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("end");
    // 06:00 in Manila is 22:00 UTC on the day before. Rows with an empty timezone cell expect this
    // value, so such lines are read at +08:00.
    const qint64 six = kChristmasEve + 6 * 3600;
    QTest::newRow("end") << QByteArray("news,2026-12-24,06:00,07:30,,Balita,") << six << qint64(six + 5400);
    // The hour may have one digit, and the end is worked out from the duration: 90 minutes is 5400
    // seconds.
    QTest::newRow("duration") << QByteArray("news,2026-12-24,6:00,,90,Balita,") << six << qint64(six + 5400);
    // Giving both an end and a duration is allowed as long as they match, here 06:00 to 07:30 and
    // 90 minutes.
    QTest::newRow("end and duration agree")
        << QByteArray("news,2026-12-24,06:00,07:30,90,Balita,") << six << qint64(six + 5400);
    // An end earlier than the start belongs to the next day, so 23:30 to 00:30 lasts one hour
    // instead of being refused.
    QTest::newRow("past midnight") << QByteArray("news,2026-12-24,23:30,00:30,,Balita,")
                                   << qint64(kChristmasEve + 23 * 3600 + 1800)
                                   << qint64(kChristmasEve + 24 * 3600 + 1800);
    // 06:00 at +00:00 is 14:00 in Manila, hence eight hours later than six. The line's own zone
    // wins over the default.
    QTest::newRow("fixed offset") << QByteArray("news,2026-12-24,06:00,07:00,,Balita,+00:00") << qint64(six + 8 * 3600)
                                  << qint64(six + 9 * 3600);
    // Ignoring summer time would make the start 1782907200, which is the end expected here, so the
    // row catches a reader that uses London's winter offset.
    QTest::newRow("IANA zone with daylight saving")
        << QByteArray("news,2026-07-01,12:00,13:00,,Balita,Europe/London") << qint64(1782903600)
        << qint64(1782907200);  // 11:00 UTC: summer time
}

void TestImportFile::lineBecomesProgramme()
{
    QFETCH(QByteArray, row);
    QFETCH(qint64, start);
    QFETCH(qint64, end);
    // The header has no live column, which shows that column is optional. The row also ends
    // without a line break and must still be read.
    const auto lines = readImportFile(("channel_id,date,start,end,duration,title,timezone\n" + row).toStdString());
    // A failed QCOMPARE returns from the slot, so the index below is not reached when the list is
    // empty.
    QCOMPARE(lines.size(), size_t(1));
    QCOMPARE(lines[0].error, std::string());
    QCOMPARE(lines[0].event.start().seconds(), start);
    QCOMPARE(lines[0].event.end().seconds(), end);
    // The title cell carries no language; it is stored under "en".
    QCOMPARE(lines[0].event.title().at("en"), std::string("Balita"));
}

// Rows here have eight cells, matching the header in lineErrors(). Keep the trailing commas when
// editing, because a missing or extra one shifts cells or sets off the extra cells error instead.
void TestImportFile::lineErrors_data()
{
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<QString>("error");
    QTest::newRow("no channel") << QByteArray(",2026-12-24,06:00,07:00,,T,,") << "The channel_id is empty.";
    QTest::newRow("no such day") << QByteArray("n,2026-02-30,06:00,07:00,,T,,")
                                 << "The date \"2026-02-30\" is not a day of the calendar (use 2026-12-25).";
    QTest::newRow("day first") << QByteArray("n,24/12/2026,06:00,07:00,,T,,")
                               << "The date \"24/12/2026\" is not a day of the calendar (use 2026-12-25).";
    QTest::newRow("24:30") << QByteArray("n,2026-12-24,24:30,07:00,,T,,")
                           << "The start \"24:30\" is not a time of day (use 06:00).";
    QTest::newRow("bad end") << QByteArray("n,2026-12-24,06:00,7pm,,T,,")
                             << "The end \"7pm\" is not a time of day (use 07:30).";
    // Equal times are an error and do not mean 24 hours, although an end earlier than the start
    // rolls over to the next day.
    QTest::newRow("end equals start") << QByteArray("n,2026-12-24,06:00,06:00,,T,,")
                                      << "The end is the same as the start.";
    QTest::newRow("neither end nor duration") << QByteArray("n,2026-12-24,06:00,,,T,,") << "Give an end or a duration.";
    // Zero sits just below the lower limit; the row "too long" tests just above the upper one.
    QTest::newRow("duration 0") << QByteArray("n,2026-12-24,06:00,,0,T,,")
                                << "The duration \"0\" is not a number of minutes from 1 to 720.";
    // 06:00 to 07:00 is 60 minutes, against a duration of 30.
    QTest::newRow("disagreeing end") << QByteArray("n,2026-12-24,06:00,07:00,30,T,,")
                                     << "The end and the duration disagree.";
    QTest::newRow("unknown zone") << QByteArray("n,2026-12-24,06:00,07:00,,T,Mars/Olympus,")
                                  << "The time zone \"Mars/Olympus\" is not known (use an IANA name such as "
                                     "Asia/Manila, or +08:00).";
    QTest::newRow("no title") << QByteArray("n,2026-12-24,06:00,07:00,,,,") << "A programme needs a title.";
    // Two lines, of which only the last is compared. 721 is the first value past the limit of 720
    // minutes, or 12 hours.
    QTest::newRow("too long") << QByteArray("n,2026-12-24,06:00,,720,T,,true\nn,2026-12-24,06:00,,721,T,,")
                              << "The duration \"721\" is not a number of minutes from 1 to 720.";
    QTest::newRow("live") << QByteArray("n,2026-12-24,06:00,07:00,,T,,maybe")
                          << "The live column says \"maybe\"; use true or false.";
    // Counting the empty cells, x is the ninth cell under eight columns.
    QTest::newRow("extra cells") << QByteArray("n,2026-12-24,06:00,07:00,,T,,,x")
                                 << "The line has more cells than the header has columns.";
    // A cell of 1048576 characters must end as an error on its line, not as a refusal of the file.
    QTest::newRow("a megabyte of title") << QByteArray("n,2026-12-24,06:00,07:00,,") + QByteArray(1 << 20, 'x') + ",,"
                                         << "A title can have at most 500 characters.";
}

void TestImportFile::lineErrors()
{
    QFETCH(QByteArray, row);
    QFETCH(QString, error);
    const auto lines = readImportFile(("channel_id,date,start,end,duration,title,timezone,live\n" + row).toStdString());
    // back() on an empty vector is undefined, so this check has to come first.
    QVERIFY(!lines.empty());
    QCOMPARE(QString::fromStdString(lines.back().error), error);
}

void TestImportFile::lineNumbersArePhysical()
{
    const std::string file = "channel_id,date,start,end,title,synopsis\r\n"
                             "n,2026-12-24,06:00,07:00,A,\"two\r\nlines\"\r\n"
                             "\r\n"
                             "n,2026-12-24,07:00,08:00,B,\"three\nmore\rlines\"\n"
                             "n,2026-12-24,08:00,09:00,C,\n";
    const auto lines = readImportFile(file);
    // The blank line takes up a number but gives no entry.
    QCOMPARE(lines.size(), size_t(3));
    QCOMPARE(lines[0].line, 2);
    QCOMPARE(lines[1].line, 5);
    QCOMPARE(lines[2].line, 8);
    // A line break inside quotes is kept byte for byte, not turned into a plain newline.
    QCOMPARE(lines[0].event.synopsis().at("en"), std::string("two\r\nlines"));
}

// Each message is only the beginning of the expected text, since fileRefused() compares with
// startsWith.
void TestImportFile::fileRefused_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message");
    // The byte e9 would open a three-byte sequence in UTF-8, but a newline follows it. One such
    // byte refuses the whole file.
    QTest::newRow("not UTF-8") << QByteArray("channel_id,date,start,end,title\nn,2026-12-24,06:00,07:00,Caf\xe9\n")
                               << "The file is not UTF-8 text. Save it as \"CSV UTF-8\".";
    // The first line is taken as the header whatever it holds, so a file without one is reported
    // by its missing column.
    QTest::newRow("no header columns") << QByteArray("n,2026-12-24,06:00,07:00,News\n")
                                       << "The header has no \"channel_id\" column.";
    QTest::newRow("unknown column") << QByteArray(
        "channel_id,date,start,end,title,notes\nn,2026-12-24,06:00,07:00,T,x\n")
                                    << "Unknown column: notes.";
    // Column names are compared without regard to case: "Title" repeats "title".
    QTest::newRow("repeated column") << QByteArray(
        "channel_id,date,start,end,title,Title\nn,2026-12-24,06:00,07:00,T,U\n")
                                     << "The header names the column \"title\" twice.";
    QTest::newRow("header only") << QByteArray("channel_id,date,start,end,title\n")
                                 << "The file has a header but no programmes.";
    // The loop runs to kMaxImportLines inclusive and so writes one line more than the limit. The
    // lines are short and identical because only their number matters.
    QByteArray many = "channel_id,date,start,duration,title\n";
    for (int i = 0; i <= tavrel::server::kMaxImportLines; ++i)
        many += "n,2026-12-24,06:00,1,T\n";
    QTest::newRow("too many lines") << many << "The file has more than 100000 programmes; split it into smaller files.";
}

void TestImportFile::fileRefused()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    try {
        readImportFile(file.toStdString());
        // Reached only when nothing was thrown. Without it, a file that is wrongly accepted would
        // pass the test.
        QFAIL("the file was read");
    } catch (const ServiceError& e) {
        QCOMPARE(int(e.code()), 3);
        // On failure the second argument prints the message that really came.
        QVERIFY2(QString::fromUtf8(e.what()).startsWith(message), e.what());
    }
}

// Ties the template to the reader: a change to the columns or cell formats has to be made in both,
// or its two sample lines stop reading without errors.
void TestImportFile::templateReadsClean()
{
    const auto lines = readImportFile(tavrel::server::importTemplate());
    QCOMPARE(lines.size(), size_t(2));
    for (const ImportLine& line : lines)
        QCOMPARE(line.error, std::string());
}

// Supplies main() with a QCoreApplication, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestImportFile)
#include "test_import_file.moc"
