#include "admin.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "auth/password_hash.h"
#include "auth/totp.h"
#include "clock.h"
#include "feeds/xmltv_reader.h"
#include "guide/change.h"
#include "guide/revision_desk.h"
#include "storage/sqlite_storage.h"
#include "veltrum/console/v1/auth.pb.h"

namespace console = veltrum::console::v1;

namespace tavrel::server {

namespace {

const char* kUsage = R"(Usage: tavrel-epg-server admin --data DIR <command> ...

Commands (KIND is "account" for a console account or "person" for an identity person):
  list                               accounts and persons with their roles
  add-account NAME [--roles ROLES]   new console account; password from standard input
  add-person NAME [--roles ROLES] [--display-name TEXT] [--must-change]
                                     new identity person; password from standard input
  disable KIND NAME                  disable and end every session
  enable KIND NAME
  set-password KIND NAME             new password from standard input (at least 12 characters);
                                     ends every session of the user
  set-roles KIND NAME ROLES          ROLES: comma-separated, e.g. owner,scheduler, or none
  enrol-totp KIND NAME               new second-factor secret; prints its otpauth URI once
  remove-totp KIND NAME
  revoke-sessions KIND NAME          every client of the user gets 16 on its next call
  revise CHANNEL FILE                store the programmes of FILE (XMLTV) whose channel attribute is
                                     CHANNEL as a new feed revision of that channel, as its whole feed
                                     from the first programme to 14 days ahead: checked, pending
                                     (accepted at once in auto mode when every check passes), older
                                     pending revisions superseded

Roles: owner, catalogue, commercial, engineer, viewer, scheduler.
)";

struct Usage : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::vector<int> parseRoles(const std::string& text)
{
    std::vector<int> roles;
    if (text == "none")
        return roles;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) {
        std::string upper;
        for (char c : part)
            upper += char(std::toupper(static_cast<unsigned char>(c)));
        if (upper.rfind("ROLE_", 0) != 0)
            upper = "ROLE_" + upper;
        console::Role role;
        if (!console::Role_Parse(upper, &role) || role == console::ROLE_UNSPECIFIED)
            throw Usage("Unknown role \"" + part + "\".");
        roles.push_back(role);
    }
    return roles;
}

std::string roleNames(const std::vector<int>& roles)
{
    std::string s;
    for (int r : roles)
        s += (s.empty() ? "" : ",") + console::Role_Name(console::Role(r));
    return s.empty() ? "none" : s;
}

// The admin tool has no watchers of its own; a running server's clients see what it stored
// the next time they list.
class NoWatchers : public ChangeSink {
public:
    void publish(const std::vector<Change>&) override {}
};

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("Cannot read the file " + path + ".");
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad())
        throw std::runtime_error("Cannot read the file " + path + ".");
    return bytes.str();
}

// One line: "revision ID STATUS: …", or why nothing was stored.
int revise(Storage& storage, const std::string& channelId, const std::string& path, int64_t now)
{
    bool known = false;
    storage.read([&](Transaction& tx) { known = tx.channel(channelId).has_value(); });
    if (!known)
        throw std::runtime_error("There is no channel " + channelId + ".");

    Feed feed;
    try {
        feed = readXmltv(readFile(path));
    } catch (const FeedFormatError& e) {
        throw std::runtime_error(path + ": " + e.what());
    }
    std::vector<veltrum::epg::v1::Event> programmes = feed.programmesOf(channelId);
    if (programmes.empty())
        throw std::runtime_error(path + " has no programmes whose channel attribute is \"" + channelId + "\".");

    NoWatchers noWatchers;
    RevisionDesk desk(storage, noWatchers);
    const auto origin = "XMLTV file " + std::filesystem::path(path).filename().string();
    const auto r = desk.propose(channelId, "", origin, std::move(programmes), "admin", now);
    if (r.id() == 0) {
        std::cout << "nothing changed; no revision stored\n";
        return 0;
    }
    std::string status = veltrum::epg::v1::RevisionStatus_Name(r.status()).substr(std::strlen("REVISION_STATUS_"));
    std::transform(status.begin(), status.end(), status.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    std::string failed;
    for (const auto& check : r.checks())
        if (!check.passed())
            failed += (failed.empty() ? "" : ", ") + check.name();
    std::cout << "revision " << r.id() << " " << status << ": " << r.event_count() << " programmes, " << r.added()
              << " added, " << r.changed() << " changed, " << r.removed() << " removed; "
              << (failed.empty() ? "checks passed" : "checks failed: " + failed) << "\n";
    return 0;
}

std::string readPassword()
{
    std::string password;
    std::getline(std::cin, password);
    if (!password.empty() && password.back() == '\r')
        password.pop_back();
    if (password.size() < 12)
        throw std::runtime_error("The password needs at least 12 characters (read from standard input).");
    return password;
}

void audit(Transaction& tx, const std::string& action, const std::string& type, const std::string& id,
           const nlohmann::json& detail)
{
    veltrum::epg::v1::AuditEntry e;
    e.mutable_time()->set_seconds(nowSeconds());
    e.set_user("admin");
    e.set_action(action);
    e.set_object_type(type);
    e.set_object_id(id);
    e.set_detail_json(detail.dump());
    tx.appendAudit(e);
}

// Applies `change` to the account or person NAME in one transaction; with `endSessions`
// the same transaction revokes every session of the user. Returns how many it revoked.
int editUser(Storage& storage, const std::string& kind, const std::string& name, const std::string& action,
             const std::function<nlohmann::json(AccountRecord&)>& onAccount,
             const std::function<nlohmann::json(PersonRecord&)>& onPerson, bool endSessions = false)
{
    int revoked = 0;
    storage.write([&](Transaction& tx) {
        if (kind == "account") {
            auto a = tx.account(name);
            if (!a)
                throw std::runtime_error("There is no console account " + name + ".");
            const auto detail = onAccount(*a);
            tx.putAccount(*a);
            audit(tx, action, "account", name, detail);
        } else if (kind == "person") {
            auto p = tx.person(name);
            if (!p)
                throw std::runtime_error("There is no identity person " + name + ".");
            const auto detail = onPerson(*p);
            p->version += 1;
            tx.putPerson(*p);
            audit(tx, action, "person", name, detail);
        } else {
            throw Usage("KIND must be account or person, not \"" + kind + "\".");
        }
        if (endSessions)
            revoked = tx.revokeSessionsOf(kind == "person" ? SessionKind::Identity : SessionKind::Console, name);
    });
    return revoked;
}

int run(const std::string& dataDir, const std::vector<std::string>& rest)
{
    if (rest.empty())
        throw Usage("Name a command.");
    const std::string& command = rest[0];
    auto arg = [&](size_t i) -> const std::string& {
        if (i >= rest.size())
            throw Usage(command + " needs more arguments.");
        return rest[i];
    };
    if (!std::filesystem::exists(dataDir))
        throw std::runtime_error("The data directory " + dataDir + " does not exist.");
    SqliteStorage storage((std::filesystem::path(dataDir) / "tavrel-epg.sqlite").string(), 1);
    const int64_t now = nowSeconds();

    if (command == "list") {
        storage.read([&](Transaction& tx) {
            for (const auto& a : tx.accounts())
                std::cout << "account " << a.username << " roles=" << roleNames(a.roles)
                          << (a.totpSecret.empty() ? "" : " totp") << (a.disabled ? " disabled" : "") << "\n";
            for (const auto& p : tx.persons())
                std::cout << "person " << p.username << " roles=" << roleNames(p.roles)
                          << (p.secondFactorSecret.empty() ? "" : " second-factor")
                          << (p.mustChangePassword ? " must-change" : "") << (p.state != 1 ? " disabled" : "") << "\n";
        });
        return 0;
    }
    if (command == "add-account" || command == "add-person") {
        const std::string name = arg(1);
        std::vector<int> roles;
        std::string display = name;
        bool mustChange = false;
        for (size_t i = 2; i < rest.size(); ++i) {
            if (rest[i] == "--roles")
                roles = parseRoles(arg(++i));
            else if (rest[i] == "--display-name")
                display = arg(++i);
            else if (rest[i] == "--must-change")
                mustChange = true;
            else
                throw Usage("Unknown flag " + rest[i] + ".");
        }
        const std::string hash = password::hash(readPassword());
        storage.write([&](Transaction& tx) {
            if (command == "add-account") {
                if (tx.account(name))
                    throw std::runtime_error("The console account " + name + " exists already.");
                AccountRecord a;
                a.username = name;
                a.passwordHash = hash;
                a.roles = roles;
                a.createdAt = now;
                tx.putAccount(a);
                audit(tx, "account.create", "account", name, {{"roles", roleNames(roles)}});
            } else {
                if (tx.person(name))
                    throw std::runtime_error("The identity person " + name + " exists already.");
                PersonRecord p;
                p.id = "person-" + name;
                p.username = name;
                p.displayName = display;
                p.passwordHash = hash;
                p.roles = roles;
                p.mustChangePassword = mustChange;
                p.createdAt = now;
                tx.putPerson(p);
                audit(tx, "person.create", "person", name, {{"roles", roleNames(roles)}});
            }
        });
        std::cout << "added " << name << "\n";
        return 0;
    }
    if (command == "revise")
        return revise(storage, arg(1), arg(2), now);

    const std::string kind = arg(1);
    const std::string name = arg(2);
    if (command == "disable" || command == "enable") {
        const bool disable = command == "disable";
        editUser(
            storage, kind, name, disable ? "user.disable" : "user.enable",
            [&](AccountRecord& a) {
                a.disabled = disable;
                return nlohmann::json::object();
            },
            [&](PersonRecord& p) {
                p.state = disable ? 2 : 1;
                return nlohmann::json::object();
            },
            disable);
    } else if (command == "set-password") {
        // Whoever knew the old password is signed out.
        const std::string hash = password::hash(readPassword());
        editUser(
            storage, kind, name, "user.password",
            [&](AccountRecord& a) {
                a.passwordHash = hash;
                return nlohmann::json::object();
            },
            [&](PersonRecord& p) {
                p.passwordHash = hash;
                p.mustChangePassword = false;
                return nlohmann::json::object();
            },
            true);
    } else if (command == "set-roles") {
        const auto roles = parseRoles(arg(3));
        editUser(
            storage, kind, name, "user.roles",
            [&](AccountRecord& a) {
                a.roles = roles;
                return nlohmann::json{{"roles", roleNames(roles)}};
            },
            [&](PersonRecord& p) {
                p.roles = roles;
                return nlohmann::json{{"roles", roleNames(roles)}};
            });
    } else if (command == "enrol-totp") {
        const std::string secret = totp::newSecret();
        editUser(
            storage, kind, name, "user.totp.enrol",
            [&](AccountRecord& a) {
                a.totpSecret = secret;
                return nlohmann::json::object();
            },
            [&](PersonRecord& p) {
                p.secondFactorSecret = secret;
                p.needsEnrolment = false;
                return nlohmann::json::object();
            });
        std::cout << totp::uri(kind == "person" ? "Tavrel EPG identity" : "Tavrel EPG", name, secret) << "\n";
    } else if (command == "remove-totp") {
        editUser(
            storage, kind, name, "user.totp.remove",
            [&](AccountRecord& a) {
                a.totpSecret.clear();
                return nlohmann::json::object();
            },
            [&](PersonRecord& p) {
                p.secondFactorSecret.clear();
                return nlohmann::json::object();
            });
    } else if (command == "revoke-sessions") {
        const int revoked = editUser(
            storage, kind, name, "user.sessions.revoke", [](AccountRecord&) { return nlohmann::json::object(); },
            [](PersonRecord&) { return nlohmann::json::object(); }, true);
        std::cout << "revoked " << revoked << " sessions\n";
        return 0;
    } else {
        throw Usage("Unknown command " + command + ".");
    }
    std::cout << "done\n";
    return 0;
}

}  // namespace

int runAdmin(const std::vector<std::string>& args)
{
    std::string dataDir;
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--help" || args[i] == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (args[i] == "--data" && i + 1 < args.size())
            dataDir = args[++i];
        else
            rest.push_back(args[i]);
    }
    umask(077);  // a database it creates is the server's alone, as under serve
    try {
        if (dataDir.empty())
            throw Usage("Give the data directory with --data DIR.");
        return run(dataDir, rest);
    } catch (const Usage& e) {
        std::cerr << "tavrel-epg-server admin: " << e.what() << "\n\n" << kUsage;
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "tavrel-epg-server admin: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace tavrel::server
