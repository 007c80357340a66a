#pragma once

#include <QSet>
#include <QString>

#include "api/wire/auth.h"

// What a signed-in user may do, from the roles of their console account and nothing
// else. The client only hides or disables controls; the server enforces the same rules.
class Permissions {
public:
    Permissions() = default;
    explicit Permissions(QSet<int> roles)
        : m_roles(std::move(roles))
    {
    }
    static Permissions of(const console::User& user);

    const QSet<int>& roles() const { return m_roles; }

    bool canChange() const { return isOwner() || isScheduler(); }
    bool isScheduler() const { return m_roles.contains(console::ROLE_SCHEDULER); }
    bool isOwner() const { return m_roles.contains(console::ROLE_OWNER); }

private:
    QSet<int> m_roles;
};

// The display word of a role ("Owner", "Scheduler", …; "Unknown" for the rest).
QString roleLabel(int role);
// The sidebar footer's form: the enumerator without "ROLE_", lower-cased (tenant_owner).
QString roleFooterName(int role);
// The footer's line for a user: each role's footer name, joined by ", ".
QString rolesFooterText(const console::User& user);
