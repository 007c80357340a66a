/*
 * Copies a protobuf map into a list with a fixed language order by sorting pointers to its entries
 * and then converting them. The pointers stay valid because the map is not changed meanwhile.
 */
#include "util/language_order.h"

#include <algorithm>
#include "util/std_string.h"

namespace {

// Codes other than these three share the last rank, and the comparison below then orders them by
// code. Keys ja, tl, de and en come out as en, tl, de, ja.
int rank(const std::string& code)
{
    if (code == "en")
        return 0;
    if (code == "tl")
        return 1;
    if (code == "ceb")
        return 2;
    return 3;
}

}  // namespace

QList<std::pair<QString, QString>> languageEntries(const google::protobuf::Map<std::string, std::string>& map)
{
    std::vector<const google::protobuf::MapPair<std::string, std::string>*> entries;
    entries.reserve(map.size());
    for (const auto& entry : map)
        entries.push_back(&entry);
    std::sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) {
        const int ra = rank(a->first), rb = rank(b->first);
        return ra != rb ? ra < rb : a->first < b->first;
    });
    QList<std::pair<QString, QString>> out;
    out.reserve(qsizetype(entries.size()));
    for (const auto* entry : entries)
        out.append({qstr(entry->first), qstr(entry->second)});
    return out;
}
