#pragma once

#include <QString>
#include <QStringView>

#include <limits>
#include <vector>

// A CSV text read once, in the manner of RFC 4180 but lenient about quotes: the cells'
// texts (quotes resolved) lie one after another in a single buffer, and every row knows
// the physical line it starts on, also after cells that span lines. Reading a file costs
// two allocations, whatever its number of cells.
//
// A quote opens a quoted stretch anywhere in a cell; inside it, two quotes are one literal
// quote and anything else (commas, line breaks) is cell text. CR LF, LF and a lone CR
// each end a row and a line. A row of one blank cell is a blank line and is skipped.
class CsvTable {
public:
    CsvTable() = default;
    // Reads at most `rowLimit` rows of `text`.
    explicit CsvTable(QStringView text, qsizetype rowLimit = std::numeric_limits<qsizetype>::max());

    qsizetype rowCount() const { return qsizetype(m_rows.size()) - 1; }
    // 1-based line of the file on which the row starts.
    int line(qsizetype row) const { return m_rows[size_t(row)].line; }
    qsizetype cellCount(qsizetype row) const
    {
        return qsizetype(m_rows[size_t(row) + 1].firstCell - m_rows[size_t(row)].firstCell);
    }
    // The cell's text, valid while the table lives; empty past the row's last cell.
    QStringView cell(qsizetype row, qsizetype column) const
    {
        if (column < 0 || column >= cellCount(row))
            return {};
        const size_t i = m_rows[size_t(row)].firstCell + size_t(column);
        const qsizetype begin = i == 0 ? 0 : m_cellEnds[i - 1];
        return QStringView(m_text).mid(begin, m_cellEnds[i] - begin);
    }

private:
    struct Row {
        size_t firstCell;
        int line;
    };

    QString m_text;
    std::vector<qsizetype> m_cellEnds;  // end of each cell's text in m_text
    std::vector<Row> m_rows;  // one more than there are rows: the last marks the end
};
