/*
 * Implements the admin command line, from declaring its commands to changing the database.
 * addAdminCommands binds the options to one shared AdminLine, and each subcommand records its own
 * name there. After parsing, the returned function calls run, which opens the SQLite storage and
 * hands the line to act. Commands on an existing user go through editUser, which loads the record,
 * lets a callback change it, stores it and appends an audit entry in one transaction. Failures
 * after parsing travel as exceptions to run, which prints them and returns 1.
 */
#include "admin.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include <CLI/CLI.hpp>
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

// Reads a comma-separated list, ignoring case and accepting names with or without the ROLE_
// prefix: "owner,role_viewer" becomes ROLE_OWNER and ROLE_VIEWER. Order and duplicates are kept.
// Blanks are not trimmed, so "owner, viewer" fails on " viewer", and an empty part as in
// "owner,,viewer" fails too.
std::vector<int> parseRoles(const std::string& text)
{
    std::vector<int> roles;
    // Only this exact lower-case word means an empty role list; it is compared before any case
    // folding.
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
        // ROLE_UNSPECIFIED parses as a valid enum name, so it has to be refused separately. The
        // exception type lets CLI11 report the problem as a usage error when this runs as an
        // option check.
        if (!console::Role_Parse(upper, &role) || role == console::ROLE_UNSPECIFIED)
            throw CLI::ValidationError("Unknown role \"" + part + "\".");
        roles.push_back(role);
    }
    return roles;
}

// Joins the full enum names, for example "ROLE_OWNER,ROLE_SCHEDULER", a form parseRoles reads
// back. An empty list becomes "none" for the same reason. The audit entries carry this text as
// well as the listing.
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
void revise(Storage& storage, const std::string& channelId, const std::string& path, int64_t now)
{
    // The channel is looked up before the file is opened, so a mistyped id is reported first. This
    // read ends before parsing starts, and no transaction stays open while a large file is read.
    bool known = false;
    storage.read([&](Transaction& tx) { known = tx.channel(channelId).has_value(); });
    if (!known)
        throw std::runtime_error("There is no channel " + channelId + ".");

    Feed feed;
    try {
        feed = readXmltv(readFile(path));
    } catch (const FeedFormatError& e) {
        // Format errors get the path put in front. The error from readFile already names the path
        // and passes through this handler untouched.
        throw std::runtime_error(path + ": " + e.what());
    }
    std::vector<veltrum::epg::v1::Event> programmes = feed.programmesOf(channelId);
    // Without this check a file for another channel would be proposed as an empty feed. The
    // message quotes the id because it must equal the channel attribute in the file.
    if (programmes.empty())
        throw std::runtime_error(path + " has no programmes whose channel attribute is \"" + channelId + "\".");

    // Declared before the desk, which is handed a reference to it, so it is destroyed after the
    // desk.
    NoWatchers noWatchers;
    RevisionDesk desk(storage, noWatchers);
    // Only the last path component is recorded: /data/in/week.xml gives "XMLTV file week.xml".
    const auto origin = "XMLTV file " + std::filesystem::path(path).filename().string();
    const auto r = desk.propose(channelId, "", origin, std::move(programmes), "admin", now);
    // An id of 0 is how propose reports that it stored no revision; the other fields are not
    // looked at then.
    if (r.id() == 0) {
        std::cout << "nothing changed; no revision stored\n";
        return;
    }
    // Drops the enum prefix and lowers the rest, so a status named REVISION_STATUS_PENDING prints
    // as "pending".
    std::string status = veltrum::epg::v1::RevisionStatus_Name(r.status()).substr(std::strlen("REVISION_STATUS_"));
    std::transform(status.begin(), status.end(), status.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    // Collects the names of failed checks as "a, b". An empty result is what selects "checks
    // passed" in the line below.
    std::string failed;
    for (const auto& check : r.checks())
        if (!check.passed())
            failed += (failed.empty() ? "" : ", ") + check.name();
    std::cout << "revision " << r.id() << " " << status << ": " << r.event_count() << " programmes, " << r.added()
              << " added, " << r.changed() << " changed, " << r.removed() << " removed; "
              << (failed.empty() ? "checks passed" : "checks failed: " + failed) << "\n";
}

// Takes the first line of standard input, so a password never appears among the command's
// arguments. End of input leaves the string empty, which the length check refuses.
std::string readPassword()
{
    std::string password;
    std::getline(std::cin, password);
    // A line piped with Windows line endings keeps its carriage return after getline. It is
    // removed before the length is checked, so it neither counts nor ends up in the hash.
    if (!password.empty() && password.back() == '\r')
        password.pop_back();
    if (password.size() < 12)
        throw std::runtime_error("The password needs at least 12 characters (read from standard input).");
    return password;
}

// Appends to the caller's transaction, so that the entry is stored together with the change it
// describes. The user is recorded as "admin" for whatever is done through this tool, and `detail`
// holds only what the caller passes; password hashes and secrets are not among it.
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
            // The callback edits the loaded copy in place and returns the audit detail. Nothing
            // reaches the table until the put that follows.
            const auto detail = onAccount(*a);
            tx.putAccount(*a);
            audit(tx, action, "account", name, detail);
        } else {  // the command line accepts no other kind
            auto p = tx.person(name);
            if (!p)
                throw std::runtime_error("There is no identity person " + name + ".");
            const auto detail = onPerson(*p);
            // Raised on each edit of a person, even by revoke-sessions, whose callback changes no
            // field. Accounts have no such step here.
            p->version += 1;
            tx.putPerson(*p);
            audit(tx, action, "person", name, detail);
        }
        // Reached only once the user was found, since an unknown name has thrown by now. The
        // session kind must follow `kind`, because an account and a person may share a name.
        if (endSessions)
            revoked = tx.revokeSessionsOf(kind == "person" ? SessionKind::Identity : SessionKind::Console, name);
    });
    return revoked;
}

// What the parsed command line asks for.
struct AdminLine {
    std::string dataDir;
    std::string command;
    // Stays empty for commands that take no KIND, such as list and add-account; act must not pass
    // it to editUser for those.
    std::string kind;
    std::string name;
    // The default lets add-account and add-person run without --roles and create a user who has
    // none.
    std::string roles = "none";
    std::string displayName;
    bool mustChange = false;
    std::string channel;
    std::string file;
};

// Carries out one command. Commands with a result of their own to print return early; the others
// run through editUser and share the final "done". Anything slow or interactive, such as reading
// and hashing a password, is finished before a write transaction begins, so other writers,
// including a running server, are not kept waiting.
void act(const AdminLine& line, Storage& storage, int64_t now)
{
    const std::string& command = line.command;
    const std::string& kind = line.kind;
    const std::string& name = line.name;
    if (command == "list") {
        storage.read([&](Transaction& tx) {
            for (const auto& a : tx.accounts())
                std::cout << "account " << a.username << " roles=" << roleNames(a.roles)
                          << (a.totpSecret.empty() ? "" : " totp") << (a.disabled ? " disabled" : "") << "\n";
            // For a person, state 1 is the enabled one and any other value is listed as disabled;
            // disable writes 2 and enable writes 1.
            for (const auto& p : tx.persons())
                std::cout << "person " << p.username << " roles=" << roleNames(p.roles)
                          << (p.secondFactorSecret.empty() ? "" : " second-factor")
                          << (p.mustChangePassword ? " must-change" : "") << (p.state != 1 ? " disabled" : "") << "\n";
        });
        return;
    }
    if (command == "add-account" || command == "add-person") {
        const auto roles = parseRoles(line.roles);
        // Read and hashed before the existence check, so a name already taken is reported only
        // after the password has been entered.
        const std::string hash = password::hash(readPassword());
        storage.write([&](Transaction& tx) {
            if (command == "add-account") {
                // Checked in the same transaction as the put, because putAccount is also how
                // editUser overwrites an existing record.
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
                // The id is derived from the name, so "anna" gets "person-anna".
                p.id = "person-" + name;
                p.username = name;
                p.displayName = line.displayName.empty() ? name : line.displayName;
                p.passwordHash = hash;
                p.roles = roles;
                p.mustChangePassword = line.mustChange;
                p.createdAt = now;
                tx.putPerson(p);
                audit(tx, "person.create", "person", name, {{"roles", roleNames(roles)}});
            }
        });
        std::cout << "added " << name << "\n";
        return;
    }
    if (command == "revise") {
        revise(storage, line.channel, line.file, now);
        return;
    }
    if (command == "revoke-sessions") {
        // The callbacks change nothing; the trailing true does the work, and editUser still adds
        // the audit entry.
        const int revoked = editUser(
            storage, kind, name, "user.sessions.revoke", [](AccountRecord&) { return nlohmann::json::object(); },
            [](PersonRecord&) { return nlohmann::json::object(); }, true);
        std::cout << "revoked " << revoked << " sessions\n";
        return;
    }
    if (command == "disable" || command == "enable") {
        const bool disable = command == "disable";
        // `disable` doubles as the endSessions argument: disabling revokes the user's sessions,
        // while enabling leaves sessions alone and does not bring revoked ones back.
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
                // Clears the demand for a new password. While it is set, SessionBook::authorize
                // refuses the person's calls.
                p.mustChangePassword = false;
                return nlohmann::json::object();
            },
            true);
    } else if (command == "set-roles") {
        const auto roles = parseRoles(line.roles);
        // Sessions are kept, because SessionBook::authorize reads the roles from the user's record
        // on each call, and the new list applies from the next one.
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
                // Having a secret completes the enrolment, which otherwise makes
                // SessionBook::authorize refuse the person.
                p.needsEnrolment = false;
                return nlohmann::json::object();
            });
        // Printed after the write, so an unknown name throws before a secret is shown that belongs
        // to nobody.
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
    }
    std::cout << "done\n";
}

// Opens the storage for a single command and turns the outcome into an exit code: 0 on success, 1
// with a message on standard error for any standard exception.
int run(const AdminLine& line)
{
    umask(077);  // a database it creates is the server's alone, as under serve
    try {
        // Checked first so that a mistyped directory gets a clear message instead of a database
        // error.
        if (!std::filesystem::exists(line.dataDir))
            throw std::runtime_error("The data directory " + line.dataDir + " does not exist.");
        SqliteStorage storage((std::filesystem::path(line.dataDir) / "tavrel-epg.sqlite").string(), 1);
        act(line, storage, nowSeconds());
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "tavrel-epg-server admin: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace

std::function<int()> addAdminCommands(CLI::App& admin)
{
    // Shared, because CLI11 keeps references to these fields and fills them in long after this
    // function has returned. The callbacks and the returned function hold the pointer and keep the
    // fields alive.
    auto line = std::make_shared<AdminLine>();
    admin.footer("Works with the server running or not.\n"
                 "KIND is \"account\" for a console account or \"person\" for an identity person.\n"
                 "Roles: owner, catalogue, commercial, engineer, viewer, scheduler.");
    admin.add_option("--data", line->dataDir, "data directory of the server (required)")
        ->option_text("DIR")
        ->required();
    // Exactly one command per call, so AdminLine::command is set once.
    admin.require_subcommand(1);
    admin.fallthrough();  // --data may also follow the command

    // Adds a subcommand that records its name when parsed. The name must match a string act
    // compares with; an unmatched one would fall through there and just print "done".
    const auto command = [&admin, line](const std::string& name, const std::string& what) {
        CLI::App* c = admin.add_subcommand(name, what);
        c->final_callback([line, name] { line->command = name; });
        return c;
    };
    const auto name = [line](CLI::App* c) {
        c->add_option("NAME", line->name, "user name")->required();
        return c;
    };
    // Positionals are filled in the order they are declared, so KIND has to be added before NAME.
    const auto user = [&](CLI::App* c) {
        c->add_option("KIND", line->kind, "account or person")->required()->check(CLI::IsMember({"account", "person"}));
        return name(c);
    };
    // Runs parseRoles during parsing only for its exception, so a wrong role is refused before a
    // password is read or the database is opened. The empty string returned means the value is
    // accepted; act parses the text again.
    const CLI::Validator knownRoles(
        [](std::string& text) {
            parseRoles(text);
            return std::string();
        },
        "");
    const auto roles = [&](CLI::App* c, const std::string& name) {
        return c->add_option(name, line->roles, "comma-separated, e.g. owner,scheduler, or none")->check(knownRoles);
    };

    command("list", "accounts and persons with their roles");
    roles(name(command("add-account", "new console account; password from standard input")), "--roles")
        ->option_text("ROLES");
    CLI::App* person = name(command("add-person", "new identity person; password from standard input"));
    roles(person, "--roles")->option_text("ROLES");
    person->add_option("--display-name", line->displayName, "name shown for the person (default NAME)")
        ->option_text("TEXT");
    person->add_flag("--must-change", line->mustChange, "the person must change the password at the next sign-in");
    user(command("disable", "disable and end every session"));
    user(command("enable", "enable again"));
    user(command("set-password", "new password from standard input (at least 12 characters);\n"
                                 "ends every session of the user"));
    // Required here, since AdminLine defaults to "none" and leaving the list out would strip the
    // user of their roles.
    roles(user(command("set-roles", "replace the roles of the user")), "ROLES")->required();
    user(command("enrol-totp", "new second-factor secret; prints its otpauth URI once"));
    user(command("remove-totp", "remove the second-factor secret"));
    user(command("revoke-sessions", "every client of the user gets 16 on its next call"));
    CLI::App* reviseCommand = command("revise", "store the programmes of FILE (XMLTV) whose channel attribute is\n"
                                                "CHANNEL as a new feed revision of that channel, as its whole feed\n"
                                                "from the first programme to 14 days ahead: checked, pending\n"
                                                "(accepted at once in auto mode when every check passes), older\n"
                                                "pending revisions superseded");
    reviseCommand->add_option("CHANNEL", line->channel, "channel id")->required();
    reviseCommand->add_option("FILE", line->file, "XMLTV file")->required();

    // Reads the line when called, so it must be called after the command line has been parsed.
    return [line] { return run(*line); };
}

}  // namespace tavrel::server
