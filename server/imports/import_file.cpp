/*
 * Reads the bytes of a CSV file into events, one ImportLine for each row under the header. A
 * problem with the file as a whole throws ServiceError and yields no lines, while a problem within
 * a row is thrown as LineError and kept as that line's error, so the other rows are still read.
 * The header is first turned into a table of column positions, through which LineReader finds its
 * cells. The reader is shared by all rows and keeps the time zones it has parsed.
 */
#include "imports/import_file.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>

#include <QByteArray>
#include <QDate>

#include "guide/event_rules.h"
#include "guide/timestamps.h"
#include "guide/wall_zone.h"
#include "service_error.h"
#include "util/csv_table.h"
#include "util/csv_util.h"
#include "util/manila.h"

namespace epg = veltrum::epg::v1;

namespace tavrel::server {

namespace {

// The values index the position table, which is filled by a name's place in csvColumns(). The
// order here must therefore match that list, and ColumnCount must stay last.
enum Column {
    ChannelId,
    Date,
    Start,
    End,
    Duration,
    Title,
    TitleTl,
    TitleCeb,
    Synopsis,
    SynopsisTl,
    SynopsisCeb,
    Genre,
    Rating,
    Series,
    Season,
    Episode,
    Live,
    Timezone,
    ColumnCount
};

std::string text(QStringView s)
{
    return s.toString().toStdString();
}
// A cell quoted in a sentence; a long one is cut.
std::string quoted(QStringView s)
{
    // Cut after 40 UTF-16 units.
    return "\"" + (s.size() > 40 ? text(s.left(40)) + "…" : text(s)) + "\"";
}

// A row's problem; the reader turns it into the line's error sentence.
struct LineError {
    std::string sentence;
};

// Ends the reading of the current row only; fileError is the counterpart that refuses the whole
// file.
[[noreturn]] void bad(std::string sentence)
{
    throw LineError{std::move(sentence)};
}

// Wants a year of four characters, then a month and a day of one or two digits: "2026-12-5" has
// its dashes at 4 and 7 and is read. "2026-2-30" has the right form but gives an invalid QDate,
// which the caller tests for.
QDate parseDate(QStringView s)
{
    const auto dash1 = s.indexOf(u'-');
    const auto dash2 = s.indexOf(u'-', dash1 + 1);
    if (dash1 != 4 || dash2 < 0)
        return {};
    bool okY = false, okM = false, okD = false;
    const QStringView y = s.left(4), m = s.mid(5, dash2 - 5), d = s.mid(dash2 + 1);
    const auto digits = [](QStringView v) {
        return !v.isEmpty() && v.size() <= 2 && std::all_of(v.begin(), v.end(), [](QChar c) { return c.isDigit(); });
    };
    if (!digits(m) || !digits(d))
        return {};
    const QDate date(y.toInt(&okY), m.toInt(&okM), d.toInt(&okD));
    return okY && okM && okD ? date : QDate();
}

// A whole number from 0 to `max`; empty is `empty`.
std::optional<int> wholeNumber(QStringView s, int max)
{
    // Empty text gives nothing, just as a malformed number does, so callers look for an empty cell
    // first.
    if (s.isEmpty() || !std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    bool ok = false;
    // Nine digits at most always fit an int; longer text is refused unread, even when it is only
    // leading zeros.
    const int n = s.size() <= 9 ? s.toInt(&ok) : -1;
    return ok && n <= max ? std::optional<int>(n) : std::nullopt;
}

// An empty cell or an absent column means not live. A word outside both lists gives nothing, so
// that a typing error is reported and not taken for false.
std::optional<bool> parseLive(QStringView s)
{
    for (const char16_t* yes : {u"true", u"yes", u"y", u"1"})
        if (s.compare(QStringView(yes), Qt::CaseInsensitive) == 0)
            return true;
    for (const char16_t* no : {u"", u"false", u"no", u"n", u"0"})
        if (s.compare(QStringView(no), Qt::CaseInsensitive) == 0)
            return false;
    return std::nullopt;
}

class LineReader {
public:
    explicit LineReader(const std::array<qsizetype, ColumnCount>& columns)
        : m_columns(columns)
    {
    }

    // Fills `out` with what the row says, then throws LineError at its first problem.
    void read(const CsvTable& table, qsizetype row, epg::Event& out)
    {
        m_table = &table;
        m_row = row;
        const QStringView channel = cell(ChannelId);
        // The texts are copied before the first check, so that a bad line still shows its channel
        // and titles in the preview.
        out.set_channel_id(text(channel));
        setText(*out.mutable_title(), "en", Title);
        setText(*out.mutable_title(), "tl", TitleTl);
        setText(*out.mutable_title(), "ceb", TitleCeb);
        setText(*out.mutable_synopsis(), "en", Synopsis);
        setText(*out.mutable_synopsis(), "tl", SynopsisTl);
        setText(*out.mutable_synopsis(), "ceb", SynopsisCeb);
        out.set_genre(text(cell(Genre)));
        out.set_rating(text(cell(Rating)));
        out.set_series(text(cell(Series)));

        if (channel.isEmpty())
            bad("The channel_id is empty.");
        const QStringView dateText = cell(Date);
        if (dateText.isEmpty())
            bad("The date is empty.");
        const QDate date = parseDate(dateText);
        if (!date.isValid())
            bad("The date " + quoted(dateText) + " is not a day of the calendar (use 2026-12-25).");
        const QStringView startText = cell(Start);
        if (startText.isEmpty())
            bad("The start is empty.");
        const auto start = manila::parseHm(startText);
        if (!start)
            bad("The start " + quoted(startText) + " is not a time of day (use 06:00).");
        const WallZone* zone = zoneOf(cell(Timezone));
        const int64_t startAt = zone->instant(date, *start);
        setTime(out.mutable_start(), startAt);

        const QStringView endText = cell(End), durationText = cell(Duration);
        std::optional<int> minutes;
        if (!durationText.isEmpty()) {
            // The wide limit only serves to parse the number; the range of 1 to 720 minutes is
            // tested next, and both failures give the same sentence.
            minutes = wholeNumber(durationText, 100000);
            if (!minutes || *minutes < 1 || *minutes > 720)
                bad("The duration " + quoted(durationText) + " is not a number of minutes from 1 to 720.");
        }
        if (!endText.isEmpty()) {
            const auto end = manila::parseHm(endText);
            if (!end)
                bad("The end " + quoted(endText) + " is not a time of day (use 07:30).");
            if (*end == *start)
                bad("The end is the same as the start.");
            // An end before the start is on the next day.
            const int64_t endAt = *end > *start ? zone->instant(date, *end) : zone->instant(date.addDays(1), *end);
            // When both are given they must agree to the second: 20:00 to 21:30 is 5400 seconds
            // and needs a duration of 90. Instants are compared, so a clock change between the two
            // counts.
            if (minutes && endAt - startAt != int64_t(*minutes) * 60)
                bad("The end and the duration disagree.");
            setTime(out.mutable_end(), endAt);
        } else if (minutes) {
            setTime(out.mutable_end(), startAt + int64_t(*minutes) * 60);
        } else {
            bad("Give an end or a duration.");
        }

        if (const QStringView s = cell(Season); !s.isEmpty()) {
            const auto n = wholeNumber(s, 1000000);
            if (!n)
                bad("The season " + quoted(s) + " is not a whole number.");
            out.set_season(*n);
        }
        if (const QStringView s = cell(Episode); !s.isEmpty()) {
            const auto n = wholeNumber(s, 1000000);
            if (!n)
                bad("The episode " + quoted(s) + " is not a whole number.");
            out.set_episode(*n);
        }
        const auto live = parseLive(cell(Live));
        if (!live)
            bad("The live column says " + quoted(cell(Live)) + "; use true or false.");
        out.set_live(*live);
        // Surplus cells are accepted while they are blank, as trailing commas leave them.
        if (const qsizetype extra = table.cellCount(row) - m_width; extra > 0)
            for (qsizetype c = m_width; c < table.cellCount(row); ++c)
                if (!table.cell(row, c).trimmed().isEmpty())
                    bad("The line has more cells than the header has columns.");
        // checkEvent needs the finished event, so it comes last. Its ServiceError is turned into a
        // LineError here; otherwise one bad row would refuse the whole file.
        try {
            checkEvent(out);
        } catch (const ServiceError& e) {
            bad(e.what());
        }
    }

    // Must be called before read: with the initial width of 0, every filled cell would count as
    // surplus.
    void setWidth(qsizetype width) { m_width = width; }

private:
    // A column the header lacks reads like an empty cell, so the callers need no separate case for
    // it.
    QStringView cell(Column c) const
    {
        return m_columns[c] < 0 ? QStringView() : m_table->cell(m_row, m_columns[c]).trimmed();
    }

    // An empty cell adds no entry for its language, so the map never holds an empty text from
    // here.
    void setText(google::protobuf::Map<std::string, std::string>& map, const char* language, Column c) const
    {
        if (const QStringView s = cell(c); !s.isEmpty())
            map[language] = text(s);
    }

    const WallZone* zoneOf(QStringView name)
    {
        const QString key = name.toString();
        auto it = m_zones.find(key);
        // Names that failed to parse are kept too, as an empty optional, and are not parsed again
        // on later rows.
        if (it == m_zones.end())
            it = m_zones.emplace(key, WallZone::parse(name)).first;
        if (!it->second)
            bad("The time zone " + quoted(name) + " is not known (use an IANA name such as Asia/Manila, or +08:00).");
        // The pointer stays good while further zones are added, since a std::map does not move its
        // elements.
        return &*it->second;
    }

    std::array<qsizetype, ColumnCount> m_columns;
    qsizetype m_width = 0;
    const CsvTable* m_table = nullptr;
    qsizetype m_row = 0;
    std::map<QString, std::optional<WallZone>> m_zones;
};

[[noreturn]] void fileError(const std::string& sentence)
{
    throw ServiceError(Code::InvalidArgument, sentence);
}

}  // namespace

std::vector<ImportLine> readImportFile(const std::string& bytes)
{
    // Refers to the caller's bytes without copying them, so `bytes` must outlive `data`.
    const QByteArray data = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
    // The console's own check first, so both sides refuse a file in the same words.
    if (const CsvCheck check = checkCsv(data); !check.ok())
        fileError(check.problems.join(u' ').toStdString());
    // Used below without a test, which relies on checkCsv having accepted the data.
    const std::optional<QString> decoded = csvText(data);
    // The header, the allowed programmes and one row more: enough for the next test to notice a
    // file that is too long.
    const CsvTable table(*decoded, qsizetype(kMaxImportLines) + 2);
    if (table.rowCount() > kMaxImportLines + 1)
        fileError("The file has more than " + std::to_string(kMaxImportLines)
                  + " programmes; split it into smaller files.");

    std::array<qsizetype, ColumnCount> columns;
    // -1 marks a column the header does not name; LineReader::cell tests for it.
    columns.fill(-1);
    // Columns may come in any order, and " Title " is matched as "title". A blank heading is
    // skipped, so the cells under it are never read, yet it still counts towards the width.
    for (qsizetype c = 0; c < table.cellCount(0); ++c) {
        const QString name = table.cell(0, c).trimmed().toString().toLower();
        if (name.isEmpty())
            continue;
        // The place is used as an index straight away, so a name outside csvColumns() must have
        // been refused before this loop.
        const auto known = csvColumns().indexOf(name);
        if (columns[size_t(known)] >= 0)
            fileError("The header names the column \"" + name.toStdString() + "\" twice.");
        columns[size_t(known)] = c;
    }

    LineReader reader(columns);
    reader.setWidth(table.cellCount(0));
    std::vector<ImportLine> lines(size_t(table.rowCount() - 1));
    for (qsizetype r = 1; r < table.rowCount(); ++r) {
        ImportLine& line = lines[size_t(r - 1)];
        line.line = table.line(r);
        try {
            reader.read(table, r, line.event);
        } catch (const LineError& e) {
            // The event keeps what read had filled in before it threw.
            line.error = e.sentence;
        }
    }
    return lines;
}

// The header comes from csvColumns(), but the two sample rows are written out by hand with 18
// cells each, so a change to the columns must be made in them too. The first shows an end time and
// a quoted cell with a comma; the second uses a duration of 90, from 06:00 to 07:30, and leaves
// the zone empty for Manila.
std::string importTemplate()
{
    std::string header;
    for (const QString& name : csvColumns())
        header += (header.empty() ? "" : ",") + name.toStdString();
    return header + "\r\n"
           + "kalayaan-tv,2026-12-24,20:00,21:30,,Christmas Eve Special,Espesyal sa Bisperas ng Pasko,,"
             "\"Carols, greetings and the midnight countdown.\",,,special,G,,,,true,Asia/Manila\r\n"
           + "kalayaan-tv,2026-12-25,06:00,,90,Morning Kape,Umagang Kape,,,,,news,G,Morning Kape,3,12,false,\r\n";
}

}  // namespace tavrel::server
