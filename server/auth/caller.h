#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "storage/records.h"

namespace tavrel::server {

// Who is making a call, as resolved from its bearer token.
struct Caller {
    std::string user;
    std::vector<int> roles;  // veltrum.console.v1.Role values
    SessionKind kind = SessionKind::Console;
    std::string tokenHash;

    bool has(int role) const { return std::find(roles.begin(), roles.end(), role) != roles.end(); }
    // Owners and schedulers change the guide.
    bool canWrite() const { return has(1) || has(6); }
};

}  // namespace tavrel::server
