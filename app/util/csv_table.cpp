/*
 * Splits CSV text into rows and cells in one forward pass, copying cell text into a single buffer
 * and noting where each cell ends. A cell begins where the one before it ended, so the end offsets
 * are enough to find it again. m_rows starts with one entry and gains one per kept row, so its
 * last entry marks where the next row would begin. For a,"b""c" and a line break, the buffer holds
 * ab"c, m_cellEnds is 1, 4 and m_rows is {0, 1}, {2, 2}.
 */
#include "util/csv_table.h"

#include <cstring>

namespace {

// U+FEFF is not a space to Qt, so a line holding just a byte-order mark needs its own test. Empty
// text is blank.
bool isBlank(QStringView s)
{
    for (QChar c : s)
        if (!c.isSpace() && c != QChar(0xFEFF))
            return false;
    return true;
}

bool special(char16_t c)
{
    return c == u'"' || c == u',' || c == u'\r' || c == u'\n';
}

}  // namespace

CsvTable::CsvTable(QStringView text, qsizetype rowLimit)
{
    // Resolving quotes only ever shortens the text, so one buffer of its size holds every cell.
    m_text.resize(text.size());
    char16_t* const base = reinterpret_cast<char16_t*>(m_text.data());
    char16_t* out = base;
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    int line = 1;
    bool inQuotes = false;
    bool content = false;
    m_rows.push_back({0, line});

    auto cellStart = [&] { return m_cellEnds.empty() ? qsizetype(0) : m_cellEnds.back(); };
    auto endCell = [&] { m_cellEnds.push_back(out - base); };
    // Ends the row being read; the next one starts on `nextLine`. False once the limit is reached.
    auto endRow = [&](int nextLine) {
        const size_t first = m_rows.back().firstCell;
        const qsizetype rowStart = first == 0 ? 0 : m_cellEnds[first - 1];
        endCell();
        content = false;
        // A quoted empty cell is blank too, while a lone comma makes two cells and so a row. Both
        // the cell and the buffer are rewound, or the dropped spaces would begin the next row's
        // first cell.
        if (m_cellEnds.size() - first == 1 && isBlank(QStringView(base + rowStart, out))) {
            m_cellEnds.pop_back();
            out = base + rowStart;
            m_rows.back().line = nextLine;
            return true;
        }
        m_rows.push_back({m_cellEnds.size(), nextLine});
        return rowCount() < rowLimit;
    };

    while (p < end) {
        if (inQuotes) {
            const char16_t* q = p;
            while (q < end && *q != u'"') {
                // CR LF is counted at its LF, so a CR adds a line here just when no LF follows.
                if (*q == u'\n' || (*q == u'\r' && (q + 1 == end || q[1] != u'\n')))
                    ++line;
                ++q;
            }
            std::memcpy(out, p, size_t(q - p) * sizeof(char16_t));
            out += q - p;
            p = q;
            if (p == end)
                break;  // an unterminated quote runs to the end of the text
            if (p + 1 < end && p[1] == u'"') {
                *out++ = u'"';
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
            endCell();
            content = true;
            ++p;
            break;
        case u'\r':
        case u'\n':
            p += (*p == u'\r' && p + 1 < end && p[1] == u'\n') ? 2 : 1;
            if (!endRow(++line))
                p = end;
            break;
        default: {
            const char16_t* q = p + 1;
            while (q < end && !special(*q))
                ++q;
            std::memcpy(out, p, size_t(q - p) * sizeof(char16_t));
            out += q - p;
            content = true;
            p = q;
            break;
        }
        }
    }
    // Text that ends with a line break adds no empty last row.
    if (rowCount() < rowLimit && (content || out - base > cellStart() || m_cellEnds.size() > m_rows.back().firstCell))
        endRow(line);
    m_text.truncate(out - base);
}
