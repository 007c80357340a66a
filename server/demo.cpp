/*
 * Fills a new database with demo accounts, channels, guide revisions and hand edits, and prints
 * what is needed to sign in. Accounts, channels and sources are written first, because the later
 * steps act on them through the channel, schedule and revision books. Times are counted from the
 * `now` passed in, so the history looks recent whenever the seeding runs. The first accepted feeds
 * are kept in a map, and later revisions are altered copies of them. A marker written last makes a
 * second run leave the database alone.
 */
#include "demo.h"

#include <map>
#include <stdexcept>
#include <vector>

#include "auth/password_hash.h"
#include "auth/totp.h"
#include "demo_feeds.h"
#include "demo_guide.h"
#include "guide/channel_book.h"
#include "guide/revision_desk.h"
#include "guide/schedule_book.h"
#include "guide/timestamps.h"
#include "storage/storage.h"
#include "veltrum/console/v1/auth.pb.h"
#include "veltrum/epg/v1/channels.pb.h"

namespace epg = veltrum::epg::v1;
namespace console = veltrum::console::v1;

namespace tavrel::server {

namespace {

constexpr int64_t kHour = 3600;
constexpr int64_t kDay = 24 * kHour;
constexpr int64_t kManila = 8 * kHour;  // Manila keeps UTC+8 all year

// Two weeks of programmes from the Manila midnight before `now`, without gaps: what the
// channel's demo feed serves.
std::vector<epg::Event> feedFor(size_t index, int64_t now)
{
    // Fifteen days from midnight leave at least fourteen after `now`, whatever the hour.
    const int64_t midnight = manilaMidnight(now);
    return demoProgrammes(index, midnight, midnight + 15 * kDay);
}

// A caller with only a name and a role and no session behind it, so that the books can be used as
// if this user had acted.
Caller demoCaller(const std::string& user, int role)
{
    Caller c;
    c.user = user;
    c.roles = {role};
    return c;
}

void seedAccounts(Storage& storage, const std::string& password, int64_t now)
{
    // Hashed once and shared, so the demo accounts and persons hold the same stored value.
    const std::string hash = password::hash(password);
    storage.write([&](Transaction& tx) {
        auto account = [&](const char* name, int role, bool totp) {
            AccountRecord a;
            a.username = name;
            a.passwordHash = hash;
            a.roles = {role};
            // Drawn anew for each seeding, so it differs between databases; printDemoAccounts is
            // where it can be read.
            a.totpSecret = totp ? totp::newSecret() : "";
            a.createdAt = now;
            tx.putAccount(a);
        };
        account("owner", console::ROLE_OWNER, false);
        account("scheduler", console::ROLE_SCHEDULER, false);
        account("viewer", console::ROLE_VIEWER, false);
        account("totp", console::ROLE_SCHEDULER, true);
        auto person = [&](const char* name, const char* display, std::vector<int> roles, bool factor, bool mustChange) {
            PersonRecord p;
            p.id = std::string("person-") + name;
            p.username = name;
            p.displayName = display;
            p.passwordHash = hash;
            p.secondFactorSecret = factor ? totp::newSecret() : "";
            p.mustChangePassword = mustChange;
            p.roles = std::move(roles);
            p.createdAt = now;
            tx.putPerson(p);
        };
        // One person for each case: plain sign-in, second factor, a password that must be changed,
        // and no role at all.
        person("ana", "Ana Reyes", {console::ROLE_SCHEDULER}, false, false);
        person("ben", "Ben Santos", {console::ROLE_SCHEDULER}, true, false);
        person("cora", "Cora Villanueva", {console::ROLE_VIEWER}, false, true);
        person("dan", "Dan Mendoza", {}, false, false);
    });
}

void seed(const DemoBooks& books, const std::string& password, int64_t now)
{
    seedAccounts(books.storage, password, now);
    books.storage.write([&](Transaction& tx) {
        for (const auto& c : demoChannels()) {
            ChannelRecord r;
            r.id = c.id;
            r.name = c.name;
            // Channels with a feed start in review whatever their demo mode, so that the first
            // feed can be proposed and accepted below. setMode then gives them their own mode.
            r.mode = c.mode == epg::CHANNEL_MODE_MANUAL ? c.mode : epg::CHANNEL_MODE_REVIEW;
            r.sourceState = c.sourceState;
            if (c.mode != epg::CHANNEL_MODE_MANUAL) {
                // Must be the id that seedDemoSources gives the channel's primary source; the
                // revisions below name it too.
                r.primarySourceId = std::string("src-") + c.id;
                r.lastFetchAt = now - 600;
                r.lastSuccessAt = now - 600;
                r.jobState = "idle";
            }
            tx.putChannel(r);
        }
        // A feed that has been failing, for the health screens.
        if (auto r = tx.channel("mindanao-net")) {
            // lastFetchAt stays at ten minutes ago, so the channel shows recent attempts but no
            // success for three hours.
            r->lastSuccessAt = now - 3 * kHour;
            r->lastError = "The feed answered HTTP 503.";
            r->consecutiveFailures = 3;
            tx.putChannel(*r);
        }
        seedDemoSources(tx, books.feedBase, now);
    });

    // The owner accepts first feeds, sets modes and rejects; the scheduler makes the hand edits
    // and accepts the later feed change.
    const Caller owner = demoCaller("owner", console::ROLE_OWNER);
    const Caller scheduler = demoCaller("scheduler", console::ROLE_SCHEDULER);
    std::map<std::string, std::vector<epg::Event>> feeds;

    // First feeds, reviewed and accepted; then the channels take their own modes.
    const auto& channels = demoChannels();
    for (size_t i = 0; i < channels.size(); ++i) {
        const auto& c = channels[i];
        if (c.mode == epg::CHANNEL_MODE_MANUAL)
            continue;
        // Kept for the steps below, which change copies of it. The index must be the channel's
        // place in demoChannels, as the programmes are generated from it.
        feeds[c.id] = feedFor(i, now);
        const auto r =
            books.revisions.propose(c.id, std::string("src-") + c.id, "demo feed", feeds[c.id], "feed", now - 2 * kDay);
        // The times rise in order: proposed two days ago, accepted ten minutes later, mode set
        // five minutes after that.
        books.revisions.accept(owner, r.id(), r.version(), now - 2 * kDay + 600);
        if (c.mode != epg::CHANNEL_MODE_REVIEW) {
            int64_t version = 0;
            // Looked up after the accept, so that setMode gets the channel's version as it stands
            // now.
            for (const auto& h : books.channels.list(now))
                if (h.id() == c.id)
                    version = h.version();
            books.channels.setMode(owner, c.id, c.mode, version, now - 2 * kDay + 900);
        }
    }

    // Shifts to Manila time, cuts to whole days and shifts back, then adds a day and 20 hours. For
    // now = 100000: 128800 / 86400 is 1, so today's midnight is 86400 - 28800 = 57600, and the
    // result is 216000, which is 12:00 UTC or 20:00 in Manila.
    const int64_t tomorrow8pm = (now + kManila) / kDay * kDay - kManila + kDay + 20 * kHour;

    // Hand edits: a locked special, an unlocked one, and the hand-made channels.
    auto special = [&](const std::string& channel, int64_t start, int64_t minutes, const char* title, bool locked) {
        epg::Event e;
        e.set_channel_id(channel);
        setTime(e.mutable_start(), start);
        setTime(e.mutable_end(), start + minutes * 60);
        (*e.mutable_title())["en"] = title;
        e.set_genre("special");
        // Dated a day ago, so the specials are older than the feed change accepted below.
        return books.schedule.create(scheduler, e, locked, now - kDay);
    };
    // Tomorrow at 20:00 in Manila. The feed change below looks for the programme at this very
    // time, so the two must keep the same start.
    special("kalayaan-tv", tomorrow8pm, 60, "Christmas Concert Special", true);
    special("bituin", tomorrow8pm + kDay, 90, "Simbang Gabi Live", false);
    special("balita-24", tomorrow8pm - 2 * kHour, 30, "Election Bulletin", true);
    for (const char* manual : {"amianan", "bulkan"}) {
        const int64_t midnight = (now + kManila) / kDay * kDay - kManila;
        // Three days from today's midnight, with two-hour programmes at 6, 9, 12 and 15 o'clock.
        // An hour stays empty between them, and today's may already be over.
        for (int day = 0; day < 3; ++day)
            for (int slot = 0; slot < 4; ++slot)
                special(manual, midnight + day * kDay + (6 + slot * 3) * kHour, 120,
                        slot % 2 ? "Local Headlines" : "Community Hour", false);
    }

    // A feed change under the locked special: accepted, so the special is in conflict.
    {
        auto feed = feeds["kalayaan-tv"];
        // The start counts and the end does not, so where programmes meet at 20:00 only the one
        // beginning then is renamed.
        for (auto& e : feed)
            if (e.start().seconds() <= tomorrow8pm && tomorrow8pm < e.end().seconds())
                (*e.mutable_title())["en"] = "Evening Report: Year in Review";
        const auto r =
            books.revisions.propose("kalayaan-tv", "src-kalayaan-tv", "demo feed", feed, "feed", now - 6 * kHour);
        // Accepted five hours ago, after the special was made, so the feed differs from a locked
        // entry that was already there.
        books.revisions.accept(scheduler, r.id(), r.version(), now - 5 * kHour);
        feeds["kalayaan-tv"] = feed;
    }

    // Revisions waiting for review: some pass every check, some do not.
    auto retitle = [&](const std::string& channel, int count, const char* title) {
        // Works on a copy, so the accepted feed in the map stays as it was.
        auto feed = feeds[channel];
        int changed = 0;
        for (auto& e : feed) {
            // Renames the first `count` programmes that start more than a day ahead, or fewer if
            // the feed has no more.
            if (e.start().seconds() > now + kDay && changed < count) {
                (*e.mutable_title())["en"] = title;
                ++changed;
            }
        }
        return feed;
    };
    // From here on the proposals are not accepted by this code. Their ages run from two hours down
    // to ten minutes, so the review list has an order to show.
    books.revisions.propose("bituin", "src-bituin", "demo feed", retitle("bituin", 2, "Puso ng Lungsod: Finale"),
                            "feed", now - 2 * kHour);
    books.revisions.propose("visayas-hub", "src-visayas-hub", "demo feed",
                            retitle("visayas-hub", 3, "Sinulog Festival Preview"), "feed", now - 90 * 60);
    books.revisions.propose("sinag-movies", "src-sinag-movies", "demo feed",
                            retitle("sinag-movies", 1, "Holiday Blockbuster"), "feed", now - 40 * 60);
    // Placeholder titles.
    books.revisions.propose("sampaguita", "src-sampaguita", "demo feed", retitle("sampaguita", 4, "TBA"), "feed",
                            now - 30 * 60);
    // The whole day moved by an hour: a time-zone slip.
    {
        auto feed = feeds["siklab"];
        for (auto& e : feed) {
            // Start and end move together, so lengths and gaps stay the same and only the shift
            // stands out.
            setTime(e.mutable_start(), e.start().seconds() + kHour);
            setTime(e.mutable_end(), e.end().seconds() + kHour);
        }
        books.revisions.propose("siklab", "src-siklab", "demo feed", feed, "feed", now - 20 * 60);
    }
    // Overlaps, an empty title and a programme far too long, on a channel in auto mode.
    {
        auto feed = feeds["dagat-sports"];
        for (size_t i = 0; i < feed.size(); ++i) {
            // Damages three programmes in a row, once, from the first that starts more than two
            // days ahead. The feed runs many days further, so the next two entries are there to
            // change.
            if (feed[i].start().seconds() > now + 2 * kDay) {
                // Programmes follow each other without gaps, so 20 more minutes run into the next
                // one.
                setTime(feed[i].mutable_end(), feed[i].end().seconds() + 20 * 60);
                // Drops the title in each language, not only the English one.
                feed[i + 1].mutable_title()->clear();
                setTime(feed[i + 2].mutable_end(), feed[i + 2].start().seconds() + 14 * kHour);
                break;
            }
        }
        books.revisions.propose("dagat-sports", "src-dagat-sports", "demo feed", feed, "feed", now - 10 * 60);
    }
    // Rejected earlier, for the history.
    {
        // Proposed eight hours ago and rejected an hour later, with the reason kept for the
        // history.
        const auto r = books.revisions.propose("bayani", "src-bayani", "demo feed", retitle("bayani", 2, "Programme"),
                                               "feed", now - 8 * kHour);
        books.revisions.reject(owner, r.id(), r.version(), "Placeholder titles from the feed.", now - 7 * kHour);
    }

    // Only the presence of this key is tested later; the time in it is for information.
    books.storage.write([&](Transaction& tx) { tx.putMeta("demo_seeded", std::to_string(now)); });
}

}  // namespace

void seedDemo(const DemoBooks& books, const std::string& password, int64_t now)
{
    // One transaction: a database is seeded whole or not at all.
    books.storage.write([&](Transaction& tx) {
        // Leaves the lambda with nothing written, so starting with --demo again is harmless.
        if (tx.meta("demo_seeded"))
            return;
        // The demo would give every existing account the demo password.
        if (!tx.accounts().empty() || !tx.persons().empty() || !tx.channels().empty())
            throw std::runtime_error("--demo seeds only a new database, and this one has accounts or channels "
                                     "already. Give --demo a data directory of its own.");
        // seed calls write again while this transaction is open. Seeding whole or not at all rests
        // on those calls joining it.
        seed(books, password, now);
    });
}

// Prints the password as given, without comparing it with the stored hashes, so the caller must
// pass the one used for seeding.
void printDemoAccounts(Storage& storage, const std::string& password, std::ostream& out)
{
    std::vector<AccountRecord> accounts;
    std::vector<PersonRecord> persons;
    // Both lists are copied out first, so no transaction is open while the text is written.
    storage.read([&](Transaction& tx) {
        accounts = tx.accounts();
        persons = tx.persons();
    });
    // Joins role names with commas; an empty list gets words of its own, so the column is not left
    // blank.
    auto roles = [](const std::vector<int>& list) {
        std::string s;
        for (int r : list)
            s += (s.empty() ? "" : ",") + console::Role_Name(console::Role(r));
        return s.empty() ? std::string("no console role") : s;
    };
    out << "demo accounts (password " << password << "):\n";
    for (const auto& a : accounts) {
        out << "  console  " << a.username << "  " << roles(a.roles);
        if (!a.totpSecret.empty())
            out << "  TOTP secret " << a.totpSecret << "  " << totp::uri("Tavrel EPG", a.username, a.totpSecret);
        out << "\n";
    }
    for (const auto& p : persons) {
        out << "  identity " << p.username << "  " << roles(p.roles);
        if (!p.secondFactorSecret.empty())
            out << "  second factor secret " << p.secondFactorSecret << "  "
                << totp::uri("Tavrel EPG identity", p.username, p.secondFactorSecret);
        if (p.mustChangePassword)
            out << "  must change the password";
        out << "\n";
    }
    // Shows the accounts at once, even when the stream is buffered and the program keeps running.
    out.flush();
}

}  // namespace tavrel::server
