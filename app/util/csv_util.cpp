#include "util/csv_util.h"

#include <limits>

#include <QStringDecoder>

namespace {

bool isBlank(QChar c)
{
    return c.isSpace() || c == QChar(0xFEFF);
}

bool isBlank(QStringView s)
{
    for (QChar c : s)
        if (!isBlank(c))
            return false;
    return true;
}

// Collects rows for the reader. `limit` lets the check stop once it has seen enough.
class RowCollector {
public:
    explicit RowCollector(qsizetype limit) : m_limit(limit) {}

    void add(QStringView run) { m_cell.append(run); }
    void add(QChar c) { m_cell.append(c); }
    bool cellEmpty() const { return m_cell.isEmpty(); }
    bool rowHasCells() const { return !m_row.isEmpty(); }
    void endCell()
    {
        m_row.append(m_cell);
        m_cell.clear();
    }
    // False once the limit is reached: the walk may stop.
    bool endRow()
    {
        endCell();
        // A row of one blank cell is a blank line; a line of just "," is two cells.
        const qsizetype width = m_row.size();
        if (!(width == 1 && isBlank(m_row.front())))
            m_rows.append(std::move(m_row));
        // Rows of a file are usually alike: make room for as many cells as the last one.
        m_row = QStringList();
        m_row.reserve(width);
        return m_rows.size() < m_limit;
    }
    QList<QStringList> take() { return std::move(m_rows); }

private:
    qsizetype m_limit;
    QList<QStringList> m_rows;
    QStringList m_row;
    QString m_cell;
};

bool special(char16_t c)
{
    return c == u'"' || c == u',' || c == u'\r' || c == u'\n';
}

// Walks the text once. A quote opens a quoted stretch anywhere in a cell; inside it, two
// quotes are one literal quote and anything else (commas, line breaks) is cell text.
void walk(QStringView text, RowCollector& out)
{
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    bool inQuotes = false;
    bool content = false;
    while (p < end) {
        if (inQuotes) {
            const char16_t* q = p;
            while (q < end && *q != u'"')
                ++q;
            if (q > p)
                out.add(QStringView(p, q));
            p = q;
            if (p == end)
                break;  // an unterminated quote runs to the end of the text
            if (p + 1 < end && p[1] == u'"') {
                out.add(QChar(u'"'));
                p += 2;
            } else {
                inQuotes = false;
                ++p;
            }
            continue;
        }
        switch (*p) {
        case u'"':
            inQuotes = true;
            content = true;
            ++p;
            break;
        case u',':
            out.endCell();
            content = true;
            ++p;
            break;
        case u'\r':
        case u'\n': {
            const bool crlf = *p == u'\r' && p + 1 < end && p[1] == u'\n';
            p += crlf ? 2 : 1;
            content = false;
            if (!out.endRow())
                return;
            break;
        }
        default: {
            const char16_t* q = p + 1;
            while (q < end && !special(*q))
                ++q;
            out.add(QStringView(p, q));
            content = true;
            p = q;
            break;
        }
        }
    }
    // Text that ends with a line break adds no empty last row.
    if (content || !out.cellEmpty() || out.rowHasCells())
        out.endRow();
}

QList<QStringList> parseRows(QStringView text, qsizetype limit)
{
    RowCollector rows(limit);
    walk(text, rows);
    return rows.take();
}

QString quoted(const QString& s)
{
    return u'"' + s + u'"';
}

}  // namespace

const QStringList& csvColumns()
{
    static const QStringList names{
        u"channel_id"_qs, u"date"_qs,        u"start"_qs,        u"end"_qs,         u"duration"_qs,
        u"title"_qs,      u"title_tl"_qs,    u"title_ceb"_qs,    u"synopsis"_qs,    u"synopsis_tl"_qs,
        u"synopsis_ceb"_qs, u"genre"_qs,     u"rating"_qs,       u"series"_qs,      u"season"_qs,
        u"episode"_qs,    u"live"_qs,        u"timezone"_qs,
    };
    return names;
}

QList<QStringList> parseCsv(QStringView text)
{
    return parseRows(text, std::numeric_limits<qsizetype>::max());
}

CsvCheck checkCsv(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return {{u"The file is empty."_qs}};
    if (bytes.size() > csvSizeLimit)
        return {{u"The file is larger than 4 MiB."_qs}};

    // Keep a leading byte-order mark in the decoded text so that exactly one is removed.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return {{u"The file is not UTF-8 text. Save it as \"CSV UTF-8\"."_qs}};
    QStringView body(text);
    if (body.startsWith(QChar(0xFEFF)))
        body = body.mid(1);

    // Only the header and whether a second row exists matter here.
    const QList<QStringList> rows = parseRows(body, 2);
    if (rows.isEmpty())
        return {{u"The file has no rows."_qs}};

    QStringList header;
    for (const QString& cell : rows.front())
        header.append(cell.trimmed().toLower());

    QStringList problems;
    for (const QString& name : {u"channel_id"_qs, u"date"_qs, u"start"_qs, u"title"_qs})
        if (!header.contains(name))
            problems.append(u"The header has no "_qs + quoted(name) + u" column."_qs);
    if (!header.contains(u"end"_qs) && !header.contains(u"duration"_qs))
        problems.append(u"The header needs an \"end\" or a \"duration\" column."_qs);
    QStringList unknown;
    for (const QString& name : header)
        if (!name.isEmpty() && !csvColumns().contains(name))
            unknown.append(name);
    if (!unknown.isEmpty())
        problems.append((unknown.size() > 1 ? u"Unknown columns: "_qs : u"Unknown column: "_qs)
                        + unknown.join(u", ") + u'.');
    if (rows.size() == 1)
        problems.append(u"The file has a header but no programmes."_qs);
    return {problems};
}
