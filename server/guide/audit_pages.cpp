/*
 * Serves the audit trail in pages without keeping state between calls. The token sent with a page
 * holds the id of its last entry, and the next call decodes it and hands that id to the storage
 * query as the point to go on from. The filter is not part of the token, so a caller has to send
 * it again with each page.
 */
#include "guide/audit_pages.h"

#include <charconv>

#include "service_error.h"
#include "storage/storage.h"

namespace tavrel::server {

namespace {

constexpr int kDefaultPage = 100;
constexpr int kMaxPage = 1000;
const std::string kTokenPrefix = "after:";

// The token is the id of the last entry shown, lightly wrapped so clients treat it as opaque.
std::string encodeToken(int64_t lastId)
{
    const std::string plain = kTokenPrefix + std::to_string(lastId);
    std::string out;
    static constexpr char kHex[] = "0123456789abcdef";
    for (unsigned char c : plain) {
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

// Undoes encodeToken and answers any deviation with the same error, so page() never queries with
// half a token.
int64_t decodeToken(const std::string& token)
{
    auto invalid = [] {
        return ServiceError(Code::InvalidArgument,
                            "This page of the audit trail is no longer valid; start from the first page.");
    };
    // Two digits make one byte, so an odd length cannot be a token. The longest real one is 6
    // prefix characters and 19 digits, 25 bytes or 50 hex digits, which the limit of 80 leaves
    // room for.
    if (token.size() % 2 || token.size() > 80)
        throw invalid();
    std::string plain;
    for (size_t i = 0; i < token.size(); i += 2) {
        int value = 0;
        auto [p, ec] = std::from_chars(token.data() + i, token.data() + i + 2, value, 16);
        // from_chars stops at the first character that is no hex digit: "4g" yields 4 without an
        // error, and only the end pointer shows that a digit was left over.
        if (ec != std::errc() || p != token.data() + i + 2)
            throw invalid();
        plain += char(value);
    }
    if (plain.rfind(kTokenPrefix, 0) != 0)
        throw invalid();
    int64_t id = 0;
    const char* begin = plain.data() + kTokenPrefix.size();
    const char* end = plain.data() + plain.size();
    auto [p, ec] = std::from_chars(begin, end, id);
    // Zero is refused because page() passes 0 to mean that there is no token.
    if (ec != std::errc() || p != end || id <= 0)
        throw invalid();
    return id;
}

}  // namespace

veltrum::epg::v1::ListAuditResponse AuditPages::page(int pageSize, const std::string& pageToken,
                                                     const AuditFilter& filter)
{
    if (pageSize < 0)
        throw ServiceError(Code::InvalidArgument, "The page size cannot be negative.");
    const int size = pageSize == 0 ? kDefaultPage : std::min(pageSize, kMaxPage);
    const int64_t before = pageToken.empty() ? 0 : decodeToken(pageToken);
    std::vector<veltrum::epg::v1::AuditEntry> entries;
    // One more than asked tells whether another page follows.
    m_storage.read([&](Transaction& tx) { entries = tx.audit(filter, before, size + 1); });
    veltrum::epg::v1::ListAuditResponse out;
    const bool more = int(entries.size()) > size;
    if (more)
        entries.resize(size);
    for (auto& e : entries)
        *out.add_entries() = std::move(e);
    // The extra entry is already cut off, so with a size of 100 and 101 entries read the token
    // names the 100th.
    if (more)
        out.set_next_page_token(encodeToken(out.entries(size - 1).id()));
    return out;
}

}  // namespace tavrel::server
