// The CSV reader and the local check of schedule files.
#include <QTest>

#include "util/csv_util.h"

using Rows = QList<QStringList>;

// A slot paired with a _data slot runs once per row of that table, so parse() and check() hold
// just the comparison and a new case is usually just a new row. parse() covers how text splits
// into rows and cells, check() which problems a file is given, and sizeLimit() the limit, whose
// input is built by size.
class TestCsv : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void check_data();
    void check();
    void sizeLimit();
};

void TestCsv::parse_data()
{
    // The column names and types must match the QFETCH calls in parse(), which look the values up
    // by name at run time.
    QTest::addColumn<QString>("text");
    QTest::addColumn<Rows>("rows");
    const Rows ab12{{"a", "b"}, {"1", "2"}};
    QTest::newRow("LF") << "a,b\n1,2\n" << ab12;
    QTest::newRow("CR LF") << "a,b\r\n1,2\r\n" << ab12;
    QTest::newRow("lone CR") << "a,b\r1,2\r" << ab12;
    QTest::newRow("no final break") << "a,b\n1,2" << ab12;
    // The first CR ends "a,b", the CR LF after it ends an empty line, the LF ends "1,2" and the
    // last CR ends one more empty line.
    QTest::newRow("mixed breaks, CR CR is a blank line") << "a,b\r\r\n1,2\n\r" << ab12;
    // A line counts as blank when its single cell holds nothing but white space. The blank before
    // "a" stays, because that line has content.
    QTest::newRow("blank and white-space lines vanish") << "\n a,b\n\n   \n\t\r\n1,2\n\n"
                                                        << Rows{{" a", "b"}, {"1", "2"}};
    // The comma makes two cells, so the row is kept although both are empty.
    QTest::newRow("a lone comma is two empty cells") << "a\n,\n" << Rows{{"a"}, {"", ""}};
    QTest::newRow("trailing comma") << "a,\n" << Rows{{"a", ""}};
    QTest::newRow("cells are not trimmed") << " a , b " << Rows{{" a ", " b "}};
    // Line breaks inside quotes are data and stay as written: the CR LF is not turned into LF.
    QTest::newRow("quoted comma and line breaks") << "\"x,y\",\"1\r\n2\n3\"\nz" << Rows{{"x,y", "1\r\n2\n3"}, {"z"}};
    // Inside quotes a pair stands for one quote. The second cell is four quotes: one opens, two
    // give the character, one closes.
    QTest::newRow("doubled quotes") << "\"say \"\"hi\"\"\",\"\"\"\"" << Rows{{"say \"hi\"", "\""}};
    // Quotes may open and close in the middle of a cell: ab, then c,d with its comma as data, then
    // e, which gives "abc,de".
    QTest::newRow("quote inside a cell") << "ab\"c,d\"e,f" << Rows{{"abc,de", "f"}};
    QTest::newRow("unterminated quote runs to the end") << "a,\"b\nc,d" << Rows{{"a", "b\nc,d"}};
    QTest::newRow("quote as the last character") << "a,b\"" << Rows{{"a", "b"}};
    QTest::newRow("quoted empty or blank cell alone is a blank line") << "\"\"\n\"  \"\nx" << Rows{{"x"}};
    QTest::newRow("empty text") << "" << Rows{};
    QTest::newRow("only breaks") << "\r\n\n\r" << Rows{};
    QTest::newRow("non-ASCII kept") << QString::fromUtf8("Balita,\u00f1,\U0001F4FA")
                                    << Rows{{"Balita", "ñ", "\U0001F4FA"}};
}

void TestCsv::parse()
{
    QFETCH(QString, text);
    QFETCH(Rows, rows);
    QCOMPARE(parseCsv(text), rows);
}

void TestCsv::check_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("problems");
    const QString notUtf8 = "The file is not UTF-8 text. Save it as \"CSV UTF-8\".";
    const QString noProgrammes = "The file has a header but no programmes.";
    const QString needsEnd = "The header needs an \"end\" or a \"duration\" column.";
    // The leading line break ends whatever header the row is appended to, so the headers below are
    // written without one.
    const QByteArray row = "\nnews,2026-11-18,06:00,07:00,Balita\n";

    QTest::newRow("good") << QByteArray("channel_id,date,start,end,title" + row) << QStringList{};
    QTest::newRow("good, CR only, duration")
        << QByteArray("channel_id,date,start,duration,title\rnews,2026-11-18,06:00,60,Balita\r") << QStringList{};
    QTest::newRow("names differ in case and blanks")
        << QByteArray("Channel_ID ,DATE,\tstart, END,Title,Title_TL" + row) << QStringList{};
    // The literal is split after the mark because a hex escape takes in every hex digit that
    // follows, and the "c" of channel_id is one.
    QTest::newRow("byte-order mark removed") << QByteArray("\xEF\xBB\xBF"
                                                           "channel_id,date,start,end,title"
                                                           + row)
                                             << QStringList{};
    QTest::newRow("blank lines before the header")
        << QByteArray("\r\n  \r\nchannel_id,date,start,end,title" + row) << QStringList{};

    QTest::newRow("empty") << QByteArray() << QStringList{"The file is empty."};
    // A file of zero bytes is "empty", while one that holds just the mark has bytes but no rows,
    // hence the different message.
    QTest::newRow("only a byte-order mark") << QByteArray("\xEF\xBB\xBF") << QStringList{"The file has no rows."};
    QTest::newRow("only blank lines") << QByteArray("\n \r\n\t\n") << QStringList{"The file has no rows."};

    // An encoding problem is reported alone: the header here is wrong as well, but text that
    // cannot be decoded is not checked further.
    QTest::newRow("Latin-1, and a bad header too") << QByteArray("caf\xE9\n1") << QStringList{notUtf8};
    QTest::newRow("cut-off sequence at the end") << QByteArray("channel_id\n\xC3") << QStringList{notUtf8};
    QTest::newRow("overlong encoding") << QByteArray("a\xC0\xAF") << QStringList{notUtf8};
    QTest::newRow("encoded surrogate") << QByteArray("a\xED\xA0\x80") << QStringList{notUtf8};
    // These bytes would decode to U+110000, one past the last code point.
    QTest::newRow("beyond U+10FFFF") << QByteArray("a\xF4\x90\x80\x80") << QStringList{notUtf8};
    QTest::newRow("stray continuation byte") << QByteArray("a\x80") << QStringList{notUtf8};

    QTest::newRow("only the required columns, no rows")
        << QByteArray("channel_id,date,start,title\n") << QStringList{needsEnd, noProgrammes};
    QTest::newRow("header but no programmes")
        << QByteArray("channel_id,date,start,end,title\n\n") << QStringList{noProgrammes};
    // The order is part of the check: missing required columns first, then the end or duration
    // rule, then the unknown columns on one line.
    QTest::newRow("nothing known") << QByteArray("foo,bar" + row)
                                   << QStringList{"The header has no \"channel_id\" column.",
                                                  "The header has no \"date\" column.",
                                                  "The header has no \"start\" column.",
                                                  "The header has no \"title\" column.",
                                                  needsEnd,
                                                  "Unknown columns: foo, bar."};
    // Unknown names are shown in lower case, and the wording is singular for one and plural for
    // more.
    QTest::newRow("one unknown column") << QByteArray("channel_id,date,start,end,title,Notes" + row)
                                        << QStringList{"Unknown column: notes."};
    QTest::newRow("repeated unknowns each listed, empty cells ignored")
        << QByteArray("channel_id,,date,start,end,title, ,x,x" + row) << QStringList{"Unknown columns: x, x."};
    // Quotes are resolved before names are compared, so "channel_id" matches and the doubled quote
    // yields the unknown name st"art.
    QTest::newRow("a quoted header cell is read like any other")
        << QByteArray("\"channel_id\",date,\"st\"\"art\",end,title" + row)
        << QStringList{"The header has no \"start\" column.", "Unknown column: st\"art."};
}

void TestCsv::check()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, problems);
    const CsvCheck result = checkCsv(bytes);
    QCOMPARE(result.problems, problems);
    QCOMPARE(result.ok(), problems.isEmpty());
}

void TestCsv::sizeLimit()
{
    QByteArray bytes = "channel_id,date,start,end,title\nnews,2026-11-18,06:00,07:00,Balita\n";
    // Line breaks serve as padding because blank lines vanish: the file reaches the limit without
    // gaining rows that could raise other problems.
    bytes.append(QByteArray(csvSizeLimit - bytes.size(), '\n'));
    QCOMPARE(bytes.size(), 4'194'304);
    QCOMPARE(checkCsv(bytes).problems, QStringList{});
    // The limit is inclusive: 4 * 1024 * 1024 = 4,194,304 bytes pass and one more fails.
    bytes.append('\n');
    QCOMPARE(checkCsv(bytes).problems, QStringList{"The file is larger than 4 MiB."});
}

QTEST_GUILESS_MAIN(TestCsv)
#include "test_csv.moc"
