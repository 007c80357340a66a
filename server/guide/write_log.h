#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "guide/change.h"

namespace tavrel::server {

class Transaction;

// What one write did: the audit entries it appends inside its transaction and the change
// events it announces once that transaction has committed.
class WriteLog {
public:
    WriteLog(Transaction& tx, std::string user, int64_t now)
        : m_tx(tx)
        , m_user(std::move(user))
        , m_now(now)
    {
    }

    const std::string& user() const { return m_user; }
    int64_t now() const { return m_now; }

    void audit(const std::string& action, const std::string& objectType, const std::string& objectId,
               const nlohmann::json& detail);
    void changed(veltrum::epg::v1::ChangeEventKind kind, const std::string& objectType, const std::string& objectId,
                 int64_t version);
    std::vector<Change> takeChanges() { return std::move(m_changes); }

private:
    Transaction& m_tx;
    std::string m_user;
    int64_t m_now;
    std::vector<Change> m_changes;
};

}  // namespace tavrel::server
