// Decoding and reading every row of a 4 MiB schedule file of realistic rows, as the server
// does for each preview, against Python's csv module doing the same with the same file in
// the same run. Python times itself, so its start-up is not counted. Also shown: the rows
// as lists of strings (parseCsv) and the console's header check (checkCsv).
#include <algorithm>
#include <optional>
#include <chrono>
#include <cstdio>
#include <vector>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStringDecoder>
#include <QTemporaryDir>

#include "util/csv_table.h"
#include "util/csv_util.h"

namespace {

// Rows as an operator exports them: quoted synopses with commas and doubled quotes,
// Tagalog and Cebuano titles with accents, a few empty cells.
QByteArray makeFile(qint64 size, int* rowCount)
{
    // Both tables have five entries and are indexed by i % 5, so a channel always comes with the
    // same titles.
    static const char* channels[] = {"ch-balita-1", "ch-kapuso-2", "ch-isports-3", "ch-aral-4", "ch-pelikula-5"};
    static const char* titles[][3] = {
        {"Morning News", "Balita sa Umaga", "Balita sa Buntag"},
        {"The Big Game", "Ang Malaking Laro", "Ang Dakong Duwa"},
        {"Learning Hour", "Oras ng Pag-aaral", "Takna sa Pagtuon"},
        {"Kusina ni Nanay", "Kusina ni Nanay", "Kusina ni Nanay"},
        {"Señorita", "Señorita", "Señorita"},
    };
    // The header names 17 columns. The pieces joined into each row below must keep this order and
    // count, empty cells included.
    QByteArray out = "channel_id,date,start,end,duration,title,title_tl,title_ceb,synopsis,synopsis_tl,"
                     "genre,rating,series,season,episode,live,timezone\r\n";
    int rows = 0;
    for (int i = 0;; ++i) {
        // Starts step by 35 minutes and wrap at midnight: row 41 starts at 23:55, row 42 at 00:30.
        const int minute = (i * 35) % 1440;
        const auto& t = titles[i % 5];
        // The end cell stays empty and a duration of 30 to 75 minutes stands in for it. Row 41
        // begins "ch-kapuso-2,2026-11-02,23:55,,45,". Days stay within 1 to 28, so the date is
        // valid in both months used.
        QByteArray row = QStringLiteral("%1,2026-%2-%3,%4:%5,,%6,%7,%8,%9,")
                             .arg(channels[i % 5])
                             .arg(11 + (i / 4000) % 2, 2, 10, QLatin1Char('0'))
                             .arg(1 + (i / 40) % 28, 2, 10, QLatin1Char('0'))
                             .arg(minute / 60, 2, 10, QLatin1Char('0'))
                             .arg(minute % 60, 2, 10, QLatin1Char('0'))
                             .arg(30 + (i % 4) * 15)
                             .arg(QString::fromUtf8(t[0]), QString::fromUtf8(t[1]), QString::fromUtf8(t[2]))
                             .toUtf8();
        // Commas and doubled quotes inside a quoted cell make the readers do real unquoting, not
        // just split at commas.
        row += "\"Episode " + QByteArray::number(i) + ": news, weather and the \"\"big\"\" stories of the day.\",";
        row += (i % 3 ? QByteArray("\"Mga balita, panahon at trapiko.\"") : QByteArray()) + ',';
        row += "urn:tva:metadata:cs:ContentCS:2010:" + QByteArray(i % 2 ? "1" : "3.4") + ",PG,";
        row += (i % 4 ? QByteArray("S") + QByteArray::number(i % 17) : QByteArray()) + ',' + QByteArray::number(i % 5)
               + ',' + QByteArray::number(i % 24) + ',' + (i % 9 ? "false" : "true") + ",Asia/Manila\r\n";
        // The only way out of the loop. A row that would pass the size is dropped whole and not
        // counted, so no programme is cut in half.
        if (out.size() + row.size() > size)
            break;
        out += row;
        ++rows;
    }
    // The filler is blank lines, which rowCount leaves out.
    out += QByteArray(size - out.size(), '\n');  // exactly at the limit
    *rowCount = rows;
    return out;
}

// Wall time of each call, then the middle one. Runs must be at least 1; an odd number gives a true
// middle, as index 15 of 31.
template <typename F>
double medianMs(int runs, F&& f)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        f();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Takes the file's path and the number of runs. The file is read before the clock starts, so disk
// time is left out, and newline='' leaves the line ends to the csv module. It prints the median
// and the row count with a space between, which main splits. That count includes the header and an
// empty list for each blank line of filler, so it is higher than the number of programmes.
const char* pythonScript = R"(
import csv, io, sys, time
data = open(sys.argv[1], 'rb').read()
times = []
for _ in range(int(sys.argv[2])):
    t = time.perf_counter()
    rows = list(csv.reader(io.StringIO(data.decode('utf-8-sig'), newline='')))
    times.append((time.perf_counter() - t) * 1000)
times.sort()
print(times[len(times) // 2], len(rows))
)";

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int rowCount = 0;
    const QByteArray bytes = makeFile(csvSizeLimit, &rowCount);
    QTemporaryDir dir;
    const QString path = dir.filePath("schedule.csv");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return 1;
    // Closing writes out what QFile still buffers; Python opens the same path later and needs the
    // whole file.
    file.close();
    std::printf("file: %lld bytes, %d programmes\n", static_cast<long long>(bytes.size()), rowCount);

    // Stops here if the made file is rejected, since the timings would then not be those of a good
    // file.
    if (!checkCsv(bytes).ok())
        return 1;
    const double check = medianMs(31, [&] {
        // The volatile store keeps the compiler from discarding the result.
        volatile bool ok = checkCsv(bytes).ok();
        (void)ok;
    });
    qsizetype tableRows = 0;
    const double table = medianMs(31, [&] {
        const std::optional<QString> text = csvText(bytes);
        tableRows = CsvTable(*text).rowCount();
    });
    qsizetype parsedRows = 0;
    // Eleven runs, the same number the Python script is given below.
    const double parse = medianMs(11, [&] {
        QStringDecoder decoder(QStringConverter::Utf8);
        const QString text = decoder.decode(bytes);
        parsedRows = parseCsv(text).size();
    });

    QProcess python;
    python.start("python3", {"-c", pythonScript, path, "11"});
    // Waits up to five minutes. This also fails when python3 can't be started, and then the error
    // output may be empty.
    if (!python.waitForFinished(300'000) || python.exitCode() != 0) {
        std::printf("python3 failed: %s\n", python.readAllStandardError().constData());
        return 1;
    }
    // value() gives an empty array for a missing field, so short output reads as 0 ms instead of
    // going out of range.
    const QList<QByteArray> answer = python.readAllStandardOutput().trimmed().split(' ');
    const double py = answer.value(0).toDouble();
    std::printf("python csv (decode and read every row): %.2f ms, %s rows\n", py, answer.value(1).constData());
    std::printf("parseCsv (decode, then every row as a list of strings): %.2f ms, %lld rows (%.1fx python)\n", parse,
                static_cast<long long>(parsedRows), py / parse);
    std::printf("checkCsv (decode, header and one row; not like python's work): %.2f ms\n", check);
    std::printf("csvText and CsvTable (decode and read every row): %lld rows\n", static_cast<long long>(tableRows));
    // Python's time is divided by ours, so above 1 means faster than Python: 20 ms against 10 ms
    // prints 2.0x.
    std::printf("csv: %.2f ms (%.1fx python)\n", table, py / table);
    return 0;
}
