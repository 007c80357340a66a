#include "demo.h"

#include <map>
#include <vector>

#include "auth/password_hash.h"
#include "auth/totp.h"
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

struct DemoChannel {
    const char* id;
    const char* name;
    const char* kind;  // picks the programme list
    int mode;
    int sourceState;
};

const std::vector<DemoChannel>& demoChannels()
{
    using M = epg::ChannelMode;
    static const std::vector<DemoChannel> channels = {
        {"kalayaan-tv", "Kalayaan TV", "general", M::CHANNEL_MODE_REVIEW, epg::SOURCE_STATE_APPROVED},
        {"bituin", "Bituin Channel", "drama", M::CHANNEL_MODE_REVIEW, epg::SOURCE_STATE_APPROVED},
        {"dagat-sports", "Dagat Sports", "sports", M::CHANNEL_MODE_AUTO, epg::SOURCE_STATE_APPROVED},
        {"himig", "Himig Music", "music", M::CHANNEL_MODE_AUTO, epg::SOURCE_STATE_OWN},
        {"balita-24", "Balita 24", "news", M::CHANNEL_MODE_REVIEW, epg::SOURCE_STATE_OWN},
        {"luzon-one", "Luzon One", "general", M::CHANNEL_MODE_AUTO, epg::SOURCE_STATE_APPROVED},
        {"visayas-hub", "Visayas Hub", "general", M::CHANNEL_MODE_REVIEW, epg::SOURCE_STATE_APPROVED},
        {"mindanao-net", "Mindanao Network", "general", M::CHANNEL_MODE_REVIEW, epg::SOURCE_STATE_PROPOSED},
        {"tala-kids", "Tala Kids", "kids", M::CHANNEL_MODE_AUTO, epg::SOURCE_STATE_APPROVED},
        {"sinag-movies", "Sinag Movies", "movies", M::CHANNEL_MODE_REVIEW, epg::SOURCE_STATE_APPROVED},
        {"alon-hd", "Alon HD", "documentary", M::CHANNEL_MODE_AUTO, epg::SOURCE_STATE_APPROVED},
        {"bahaghari", "Bahaghari TV", "general", M::CHANNEL_MODE_REVIEW, epg::SOURCE_STATE_APPROVED},
        {"klasiks", "Pinoy Klasiks", "movies", M::CHANNEL_MODE_AUTO, epg::SOURCE_STATE_APPROVED},
        {"kusina", "Kusina Channel", "lifestyle", M::CHANNEL_MODE_REVIEW, epg::SOURCE_STATE_APPROVED},
        {"isla-travel", "Isla Travel", "lifestyle", M::CHANNEL_MODE_AUTO, epg::SOURCE_STATE_APPROVED},
        {"bayani", "Bayani History", "documentary", M::CHANNEL_MODE_REVIEW, epg::SOURCE_STATE_APPROVED},
        {"agila-news", "Agila News", "news", M::CHANNEL_MODE_REVIEW, epg::SOURCE_STATE_OWN},
        {"mabuhay", "Mabuhay Lifestyle", "lifestyle", M::CHANNEL_MODE_AUTO, epg::SOURCE_STATE_APPROVED},
        {"sampaguita", "Sampaguita Drama", "drama", M::CHANNEL_MODE_REVIEW, epg::SOURCE_STATE_APPROVED},
        {"tanglaw", "Tanglaw Learning", "kids", M::CHANNEL_MODE_AUTO, epg::SOURCE_STATE_APPROVED},
        {"likha", "Likha Arts", "documentary", M::CHANNEL_MODE_REVIEW, epg::SOURCE_STATE_PROPOSED},
        {"diwa", "Diwa Documentaries", "documentary", M::CHANNEL_MODE_AUTO, epg::SOURCE_STATE_APPROVED},
        {"habagat", "Habagat Weather", "news", M::CHANNEL_MODE_AUTO, epg::SOURCE_STATE_OWN},
        {"siklab", "Siklab Action", "movies", M::CHANNEL_MODE_REVIEW, epg::SOURCE_STATE_APPROVED},
        {"tawa", "Tawa Comedy", "general", M::CHANNEL_MODE_AUTO, epg::SOURCE_STATE_APPROVED},
        {"palaro", "Palaro Sports", "sports", M::CHANNEL_MODE_REVIEW, epg::SOURCE_STATE_APPROVED},
        {"lakbay", "Lakbay Channel", "lifestyle", M::CHANNEL_MODE_AUTO, epg::SOURCE_STATE_APPROVED},
        {"sigla", "Sigla Fitness", "lifestyle", M::CHANNEL_MODE_REVIEW, epg::SOURCE_STATE_APPROVED},
        {"ugnayan", "Ugnayan Public", "news", M::CHANNEL_MODE_REVIEW, epg::SOURCE_STATE_APPROVED},
        {"hiraya", "Hiraya Cinema", "movies", M::CHANNEL_MODE_AUTO, epg::SOURCE_STATE_APPROVED},
        {"pag-asa", "Pag-asa TV", "general", M::CHANNEL_MODE_REVIEW, epg::SOURCE_STATE_APPROVED},
        {"kislap", "Kislap Teens", "kids", M::CHANNEL_MODE_AUTO, epg::SOURCE_STATE_APPROVED},
        {"bukid", "Bukid Farm TV", "documentary", M::CHANNEL_MODE_REVIEW, epg::SOURCE_STATE_APPROVED},
        {"musika-manila", "Musika Manila", "music", M::CHANNEL_MODE_AUTO, epg::SOURCE_STATE_APPROVED},
        {"sugbo", "Sugbo TV", "general", M::CHANNEL_MODE_REVIEW, epg::SOURCE_STATE_APPROVED},
        {"dayaw", "Dayaw Davao", "general", M::CHANNEL_MODE_AUTO, epg::SOURCE_STATE_APPROVED},
        {"amianan", "Amianan Ilocos", "general", M::CHANNEL_MODE_MANUAL, epg::SOURCE_STATE_HAND},
        {"bulkan", "Bulkan Bicol", "general", M::CHANNEL_MODE_MANUAL, epg::SOURCE_STATE_HAND},
        {"dalisay", "Dalisay Faith", "general", M::CHANNEL_MODE_MANUAL, epg::SOURCE_STATE_NONE},
        {"tinig", "Tinig Community", "news", M::CHANNEL_MODE_MANUAL, epg::SOURCE_STATE_NONE},
    };
    return channels;
}

// Programme titles per kind: English and Tagalog, with a typical length in minutes.
struct Show {
    const char* en;
    const char* tl;
    int minutes;
    const char* genre;
};

const std::map<std::string, std::vector<Show>>& shows()
{
    static const std::map<std::string, std::vector<Show>> table = {
        {"general",
         {{"Morning Kape", "Umagang Kape", 120, "news"}, {"Lutong Bahay", "Lutong Bahay", 60, "lifestyle"},
          {"Noontime Saya", "Tanghaling Saya", 120, "entertainment"}, {"Hapon Drama", "Dramang Hapon", 60, "drama"},
          {"Evening Report", "Ulat sa Gabi", 60, "news"}, {"Primetime Serye", "Seryeng Gabi", 90, "drama"},
          {"Late Talk", "Kuwentuhan sa Hatinggabi", 60, "talk"}, {"Classic Rerun", "Lumang Paborito", 90, "drama"}}},
        {"drama",
         {{"Puso ng Lungsod", "Puso ng Lungsod", 60, "drama"}, {"Lihim ng Isla", "Lihim ng Isla", 60, "drama"},
          {"Anak ng Dagat", "Anak ng Dagat", 60, "drama"}, {"Bagong Umaga", "Bagong Umaga", 90, "drama"},
          {"Sa Ilalim ng Buwan", "Sa Ilalim ng Buwan", 60, "drama"}, {"Tahanan", "Tahanan", 120, "drama"}}},
        {"sports",
         {{"Hoops Live", "Basketbol Live", 120, "sports"}, {"Volleyball Nation", "Volleyball Nation", 120, "sports"},
          {"Fight Night Replay", "Laban sa Gabi", 90, "sports"}, {"Sports Desk", "Balitang Palakasan", 60, "news"},
          {"Football Weekly", "Futbol Lingguhan", 60, "sports"}, {"Extreme Isla", "Extreme Isla", 30, "sports"}}},
        {"music",
         {{"OPM Countdown", "OPM Countdown", 60, "music"}, {"Kundiman Hour", "Oras ng Kundiman", 60, "music"},
          {"Live at the Plaza", "Live sa Plaza", 120, "music"}, {"Request Line", "Hiling Mo", 120, "music"},
          {"Night Grooves", "Himig sa Gabi", 180, "music"}}},
        {"news",
         {{"News Break", "Balita Ngayon", 30, "news"}, {"The Briefing", "Ang Ulat", 60, "news"},
          {"Weather Watch", "Bantay Panahon", 30, "news"}, {"Business Today", "Negosyo Ngayon", 30, "news"},
          {"Town Hall", "Bulwagan", 60, "talk"}, {"World Update", "Balitang Mundo", 30, "news"}}},
        {"kids",
         {{"Tala and Friends", "Si Tala at mga Kaibigan", 30, "kids"}, {"Science Kalye", "Agham sa Kalye", 30, "kids"},
          {"Storytime Lola", "Kuwento ni Lola", 30, "kids"}, {"Cartoon Block", "Cartoons", 60, "kids"},
          {"Math Jeepney", "Jeepney ng Matematika", 30, "kids"}}},
        {"movies",
         {{"Action Sine", "Aksyon Sine", 120, "movie"}, {"Romance Matinee", "Pelikulang Pag-ibig", 120, "movie"},
          {"Horror sa Probinsya", "Lagim sa Probinsya", 90, "movie"}, {"Comedy Hit", "Katatawanan", 120, "movie"},
          {"Classic Cinema", "Klasikong Pelikula", 150, "movie"}}},
        {"documentary",
         {{"Wild Philippines", "Kalikasan", 60, "documentary"}, {"Reef Stories", "Kuwento ng Bahura", 60, "documentary"},
          {"Heritage Trail", "Landas ng Pamana", 60, "documentary"}, {"Makers", "Manlilikha", 30, "documentary"},
          {"Rice Terraces", "Hagdan-hagdang Palayan", 90, "documentary"}}},
        {"lifestyle",
         {{"Kusina Express", "Kusina Express", 30, "lifestyle"}, {"Island Hopping", "Palipat-lipat sa Isla", 60, "travel"},
          {"Home Makeover", "Bagong Bahay", 60, "lifestyle"}, {"Fit Pinoy", "Malusog na Pinoy", 30, "lifestyle"},
          {"Market Day", "Araw ng Palengke", 60, "lifestyle"}}},
    };
    return table;
}

// A small deterministic generator, so every demo looks the same.
struct Dice {
    uint64_t state;
    uint32_t next()
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return uint32_t(state >> 33);
    }
};

epg::Event programme(const std::string& channelId, const Show& show, int64_t start, int64_t end, int episode)
{
    epg::Event e;
    e.set_channel_id(channelId);
    setTime(e.mutable_start(), start);
    setTime(e.mutable_end(), end);
    (*e.mutable_title())["en"] = show.en;
    (*e.mutable_title())["tl"] = show.tl;
    (*e.mutable_synopsis())["en"] = std::string("Episode ") + std::to_string(episode) + " of " + show.en + ".";
    e.set_genre(show.genre);
    e.set_episode(episode);
    e.set_rating("G");
    return e;
}

// Two weeks of programmes from the Manila midnight before `now`, without gaps.
std::vector<epg::Event> feedFor(const DemoChannel& c, size_t index, int64_t now)
{
    const auto& list = shows().at(c.kind);
    Dice dice{index * 7919 + 17};
    const int64_t midnight = (now + kManila) / kDay * kDay - kManila;
    std::vector<epg::Event> out;
    int64_t t = midnight;
    int episode = 1;
    while (t < midnight + 15 * kDay) {
        const Show& show = list[dice.next() % list.size()];
        int64_t end = t + int64_t(show.minutes) * 60;
        // Round programme ends to the half hour so the grid looks like a real guide.
        end = (end + 1799) / 1800 * 1800;
        out.push_back(programme(c.id, show, t, end, episode++));
        t = end;
    }
    return out;
}

Caller demoCaller(const std::string& user, int role)
{
    Caller c;
    c.user = user;
    c.roles = {role};
    return c;
}

void seedAccounts(Storage& storage, const std::string& password, int64_t now)
{
    const std::string hash = password::hash(password);
    storage.write([&](Transaction& tx) {
        auto account = [&](const char* name, int role, bool totp) {
            AccountRecord a;
            a.username = name;
            a.passwordHash = hash;
            a.roles = {role};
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
        person("ana", "Ana Reyes", {console::ROLE_SCHEDULER}, false, false);
        person("ben", "Ben Santos", {console::ROLE_SCHEDULER}, true, false);
        person("cora", "Cora Villanueva", {console::ROLE_VIEWER}, false, true);
        person("dan", "Dan Mendoza", {}, false, false);
    });
}

}  // namespace

void seedDemo(const DemoBooks& books, const std::string& password, int64_t now)
{
    bool seeded = false;
    books.storage.read([&](Transaction& tx) { seeded = tx.meta("demo_seeded").has_value(); });
    if (seeded)
        return;

    seedAccounts(books.storage, password, now);
    books.storage.write([&](Transaction& tx) {
        for (const auto& c : demoChannels()) {
            ChannelRecord r;
            r.id = c.id;
            r.name = c.name;
            r.mode = c.mode == epg::CHANNEL_MODE_MANUAL ? c.mode : epg::CHANNEL_MODE_REVIEW;
            r.sourceState = c.sourceState;
            if (c.mode != epg::CHANNEL_MODE_MANUAL) {
                r.primarySourceId = std::string("src-") + c.id;
                r.lastFetchAt = now - 600;
                r.lastSuccessAt = now - 600;
                r.jobState = "idle";
            }
            tx.putChannel(r);
        }
        // A feed that has been failing, for the health screens.
        if (auto r = tx.channel("mindanao-net")) {
            r->lastSuccessAt = now - 3 * kHour;
            r->lastError = "The feed answered HTTP 503 (service unavailable).";
            r->consecutiveFailures = 3;
            tx.putChannel(*r);
        }
    });

    const Caller owner = demoCaller("owner", console::ROLE_OWNER);
    const Caller scheduler = demoCaller("scheduler", console::ROLE_SCHEDULER);
    std::map<std::string, std::vector<epg::Event>> feeds;

    // First feeds, reviewed and accepted; then the channels take their own modes.
    const auto& channels = demoChannels();
    for (size_t i = 0; i < channels.size(); ++i) {
        const auto& c = channels[i];
        if (c.mode == epg::CHANNEL_MODE_MANUAL)
            continue;
        feeds[c.id] = feedFor(c, i, now);
        const auto r = books.revisions.propose(c.id, std::string("src-") + c.id, "demo feed", feeds[c.id], "feed",
                                               now - 2 * kDay);
        books.revisions.accept(owner, r.id(), r.version(), now - 2 * kDay + 600);
        if (c.mode != epg::CHANNEL_MODE_REVIEW) {
            int64_t version = 0;
            for (const auto& h : books.channels.list(now))
                if (h.id() == c.id)
                    version = h.version();
            books.channels.setMode(owner, c.id, c.mode, version, now - 2 * kDay + 900);
        }
    }

    const int64_t tomorrow8pm = (now + kManila) / kDay * kDay - kManila + kDay + 20 * kHour;

    // Hand edits: a locked special, an unlocked one, and the hand-made channels.
    auto special = [&](const std::string& channel, int64_t start, int64_t minutes, const char* title, bool locked) {
        epg::Event e;
        e.set_channel_id(channel);
        setTime(e.mutable_start(), start);
        setTime(e.mutable_end(), start + minutes * 60);
        (*e.mutable_title())["en"] = title;
        e.set_genre("special");
        return books.schedule.create(scheduler, e, locked, now - kDay);
    };
    special("kalayaan-tv", tomorrow8pm, 60, "Christmas Concert Special", true);
    special("bituin", tomorrow8pm + kDay, 90, "Simbang Gabi Live", false);
    special("balita-24", tomorrow8pm - 2 * kHour, 30, "Election Bulletin", true);
    for (const char* manual : {"amianan", "bulkan"}) {
        const int64_t midnight = (now + kManila) / kDay * kDay - kManila;
        for (int day = 0; day < 3; ++day)
            for (int slot = 0; slot < 4; ++slot)
                special(manual, midnight + day * kDay + (6 + slot * 3) * kHour, 120,
                        slot % 2 ? "Local Headlines" : "Community Hour", false);
    }

    // A feed change under the locked special: accepted, so the special is in conflict.
    {
        auto feed = feeds["kalayaan-tv"];
        for (auto& e : feed)
            if (e.start().seconds() <= tomorrow8pm && tomorrow8pm < e.end().seconds())
                (*e.mutable_title())["en"] = "Evening Report: Year in Review";
        const auto r = books.revisions.propose("kalayaan-tv", "src-kalayaan-tv", "demo feed", feed, "feed",
                                               now - 6 * kHour);
        books.revisions.accept(scheduler, r.id(), r.version(), now - 5 * kHour);
        feeds["kalayaan-tv"] = feed;
    }

    // Revisions waiting for review: some pass every check, some do not.
    auto retitle = [&](const std::string& channel, int count, const char* title) {
        auto feed = feeds[channel];
        int changed = 0;
        for (auto& e : feed) {
            if (e.start().seconds() > now + kDay && changed < count) {
                (*e.mutable_title())["en"] = title;
                ++changed;
            }
        }
        return feed;
    };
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
            setTime(e.mutable_start(), e.start().seconds() + kHour);
            setTime(e.mutable_end(), e.end().seconds() + kHour);
        }
        books.revisions.propose("siklab", "src-siklab", "demo feed", feed, "feed", now - 20 * 60);
    }
    // Overlaps, an empty title and a programme far too long, on a channel in auto mode.
    {
        auto feed = feeds["dagat-sports"];
        for (size_t i = 0; i < feed.size(); ++i) {
            if (feed[i].start().seconds() > now + 2 * kDay) {
                setTime(feed[i].mutable_end(), feed[i].end().seconds() + 20 * 60);
                feed[i + 1].mutable_title()->clear();
                setTime(feed[i + 2].mutable_end(), feed[i + 2].start().seconds() + 14 * kHour);
                break;
            }
        }
        books.revisions.propose("dagat-sports", "src-dagat-sports", "demo feed", feed, "feed", now - 10 * 60);
    }
    // Rejected earlier, for the history.
    {
        const auto r = books.revisions.propose("bayani", "src-bayani", "demo feed",
                                               retitle("bayani", 2, "Programme"), "feed", now - 8 * kHour);
        books.revisions.reject(owner, r.id(), r.version(), "Placeholder titles from the feed.", now - 7 * kHour);
    }

    books.storage.write([&](Transaction& tx) { tx.putMeta("demo_seeded", std::to_string(now)); });
}

void printDemoAccounts(Storage& storage, const std::string& password, std::ostream& out)
{
    std::vector<AccountRecord> accounts;
    std::vector<PersonRecord> persons;
    storage.read([&](Transaction& tx) {
        accounts = tx.accounts();
        persons = tx.persons();
    });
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
    out.flush();
}

}  // namespace tavrel::server
