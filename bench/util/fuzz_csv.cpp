// Arbitrary bytes through the CSV check and reader. Beyond "no crash, no hang, no
// sanitizer finding", the check (which stops reading after two rows) must agree with a
// full read about whether there are no rows, one row, or more.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <QStringDecoder>

#include "util/csv_util.h"

namespace {

void require(bool ok)
{
    if (!ok)
        std::abort();
}

bool blankRow(const QStringList& row)
{
    if (row.size() != 1)
        return false;
    for (QChar c : row.front())
        if (!c.isSpace() && c != QChar(0xFEFF))
            return false;
    return true;
}

void checkRows(const QList<QStringList>& rows)
{
    for (const QStringList& row : rows)
        require(!row.isEmpty() && !blankRow(row));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const CsvCheck check = checkCsv(bytes);
    require(size == 0 ? check.problems == QStringList{"The file is empty."} : true);

    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    const bool utf8 = !decoder.hasError();
    require(utf8 || size == 0 || check.problems.size() == 1);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    const QList<QStringList> rows = parseCsv(text);
    checkRows(rows);
    if (utf8 && size > 0) {
        require(rows.isEmpty() == (check.problems == QStringList{"The file has no rows."}));
        require((rows.size() == 1) == check.problems.contains("The file has a header but no programmes."));
    }

    // The reader also takes text that is not UTF-8 at all, lone surrogates included.
    std::vector<char16_t> units(size / 2);
    std::memcpy(units.data(), data, units.size() * sizeof(char16_t));
    checkRows(parseCsv(QStringView(units.data(), qsizetype(units.size()))));
    return 0;
}
