#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// Schedule CSV files: the reader and the console's local check of a file before it is
// sent for a preview. The server checks every data row; this looks only at the size, the
// encoding, the header and whether there are rows.

// The largest file the console takes: 4 MiB.
inline constexpr qint64 csvSizeLimit = 4 * 1024 * 1024;

// The column names a header may use, in the template's order.
const QStringList& csvColumns();

// The outcome of checkCsv: the problems in the order found; none means the file is fine.
struct CsvCheck {
    QStringList problems;
    bool ok() const { return problems.isEmpty(); }
};

// The text of a file's bytes: strict UTF-8 without its leading byte-order mark, or
// nothing when the bytes are not UTF-8.
std::optional<QString> csvText(const QByteArray& bytes);

// Rows of cells, in the manner of RFC 4180 but lenient about quotes. Blank lines are
// skipped; cells are neither trimmed nor converted.
QList<QStringList> parseCsv(QStringView text);

// Size, UTF-8, rows and header of a schedule file. Never throws for bad content.
CsvCheck checkCsv(const QByteArray& bytes);
