/*
 * Turns the bytes of a schedule file into text and rows, and checks a file's form before its rows
 * matter. checkCsv goes from the cheapest test to the dearest: size, then decoding through
 * csvText, then a CsvTable limited to two rows. A failure in one of those steps returns at once
 * with a single problem, since the later steps have nothing to work on; header problems are
 * gathered and returned together.
 */
#include "util/csv_util.h"

#include <QStringDecoder>

#include "util/csv_table.h"

namespace {

QString quoted(const QString& s)
{
    return u'"' + s + u'"';
}

}  // namespace

// checkCsv reports a header name that is missing from this list as unknown, so a new column has to
// be added here as well.
const QStringList& csvColumns()
{
    static const QStringList names{
        u"channel_id"_qs, u"date"_qs,      u"start"_qs,    u"end"_qs,         u"duration"_qs,     u"title"_qs,
        u"title_tl"_qs,   u"title_ceb"_qs, u"synopsis"_qs, u"synopsis_tl"_qs, u"synopsis_ceb"_qs, u"genre"_qs,
        u"rating"_qs,     u"series"_qs,    u"season"_qs,   u"episode"_qs,     u"live"_qs,         u"timezone"_qs,
    };
    return names;
}

std::optional<QString> csvText(const QByteArray& bytes)
{
    // The decoder keeps a byte-order mark it meets, so skipping the first here removes
    // exactly one.
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    // Stateless makes a sequence cut off at the end of the bytes an error instead of state kept
    // for a next call.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(QByteArrayView(bytes).sliced(bom ? 3 : 0));
    // The decoding runs when the result is converted to QString above, so the error flag means
    // something only after that line.
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// The cells are copied into strings because the table's views end with the table when this
// returns.
QList<QStringList> parseCsv(QStringView text)
{
    const CsvTable table(text);
    QList<QStringList> rows;
    rows.reserve(table.rowCount());
    for (qsizetype r = 0; r < table.rowCount(); ++r) {
        QStringList row;
        row.reserve(table.cellCount(r));
        for (qsizetype c = 0; c < table.cellCount(r); ++c)
            row.append(table.cell(r, c).toString());
        rows.append(std::move(row));
    }
    return rows;
}

CsvCheck checkCsv(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return {{u"The file is empty."_qs}};
    if (bytes.size() > csvSizeLimit)
        return {{u"The file is larger than 4 MiB."_qs}};

    const std::optional<QString> text = csvText(bytes);
    if (!text)
        return {{u"The file is not UTF-8 text. Save it as \"CSV UTF-8\"."_qs}};

    // Only the header and whether a second row exists matter here.
    const CsvTable rows(*text, 2);
    if (rows.rowCount() == 0)
        return {{u"The file has no rows."_qs}};

    // Names are compared trimmed and in lower case, so " Title " counts as title.
    QStringList header;
    for (qsizetype c = 0; c < rows.cellCount(0); ++c)
        header.append(rows.cell(0, c).trimmed().toString().toLower());

    QStringList problems;
    for (const QString& name : {u"channel_id"_qs, u"date"_qs, u"start"_qs, u"title"_qs})
        if (!header.contains(name))
            problems.append(u"The header has no "_qs + quoted(name) + u" column."_qs);
    if (!header.contains(u"end"_qs) && !header.contains(u"duration"_qs))
        problems.append(u"The header needs an \"end\" or a \"duration\" column."_qs);
    // Empty names are passed over, so a comma at the end of the header is no unknown column.
    QStringList unknown;
    for (const QString& name : header)
        if (!name.isEmpty() && !csvColumns().contains(name))
            unknown.append(name);
    if (!unknown.isEmpty())
        problems.append((unknown.size() > 1 ? u"Unknown columns: "_qs : u"Unknown column: "_qs) + unknown.join(u", ")
                        + u'.');
    if (rows.rowCount() == 1)
        problems.append(u"The file has a header but no programmes."_qs);
    return {problems};
}
