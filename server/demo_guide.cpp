/*
 * Makes up the demo's channels and their programmes by calculation, storing no schedule.
 * demoProgrammes looks up a channel by its position, takes the show list for its kind, and lets a
 * small generator seeded from the position and the Manila day pick shows until the day is full. As
 * the seed rests on nothing else, a day comes out the same whichever window asks for it. The
 * tables are therefore part of the result: reordering channels or shows changes the programmes of
 * a given day, and a guide seeded before the change would no longer match the feeds.
 */
#include "demo_guide.h"

#include <algorithm>
#include <map>
#include <string>

#include "guide/timestamps.h"
#include "veltrum/epg/v1/channels.pb.h"

namespace epg = veltrum::epg::v1;

namespace tavrel::server {

namespace {

constexpr int64_t kHour = 3600;
constexpr int64_t kDay = 24 * kHour;
constexpr int64_t kManila = 8 * kHour;  // Manila keeps UTC+8 all year

// Programme titles per kind: English and Tagalog, with a typical length in minutes.
struct Show {
    // Both titles are filled for each show, with the same text where the two languages share a
    // name.
    const char* en;
    const char* tl;
    // Must be above zero: demoProgrammes moves forward by this length, and a show of 0 minutes
    // would keep its loop on the same half hour for ever.
    int minutes;
    // Belongs to the show, not to the list it stands in: the "general" list holds news, drama and
    // talk.
    const char* genre;
};

// The keys are the kinds used by demoChannels. A channel whose kind has no entry makes the at() in
// demoProgrammes throw, and an empty list would make its modulo divide by zero.
const std::map<std::string, std::vector<Show>>& shows()
{
    static const std::map<std::string, std::vector<Show>> table = {
        {"general",
         {{"Morning Kape", "Umagang Kape", 120, "news"},
          {"Lutong Bahay", "Lutong Bahay", 60, "lifestyle"},
          {"Noontime Saya", "Tanghaling Saya", 120, "entertainment"},
          {"Hapon Drama", "Dramang Hapon", 60, "drama"},
          {"Evening Report", "Ulat sa Gabi", 60, "news"},
          {"Primetime Serye", "Seryeng Gabi", 90, "drama"},
          {"Late Talk", "Kuwentuhan sa Hatinggabi", 60, "talk"},
          {"Classic Rerun", "Lumang Paborito", 90, "drama"}}},
        {"drama",
         {{"Puso ng Lungsod", "Puso ng Lungsod", 60, "drama"},
          {"Lihim ng Isla", "Lihim ng Isla", 60, "drama"},
          {"Anak ng Dagat", "Anak ng Dagat", 60, "drama"},
          {"Bagong Umaga", "Bagong Umaga", 90, "drama"},
          {"Sa Ilalim ng Buwan", "Sa Ilalim ng Buwan", 60, "drama"},
          {"Tahanan", "Tahanan", 120, "drama"}}},
        {"sports",
         {{"Hoops Live", "Basketbol Live", 120, "sports"},
          {"Volleyball Nation", "Volleyball Nation", 120, "sports"},
          {"Fight Night Replay", "Laban sa Gabi", 90, "sports"},
          {"Sports Desk", "Balitang Palakasan", 60, "news"},
          {"Football Weekly", "Futbol Lingguhan", 60, "sports"},
          {"Extreme Isla", "Extreme Isla", 30, "sports"}}},
        {"music",
         {{"OPM Countdown", "OPM Countdown", 60, "music"},
          {"Kundiman Hour", "Oras ng Kundiman", 60, "music"},
          {"Live at the Plaza", "Live sa Plaza", 120, "music"},
          {"Request Line", "Hiling Mo", 120, "music"},
          {"Night Grooves", "Himig sa Gabi", 180, "music"}}},
        {"news",
         {{"News Break", "Balita Ngayon", 30, "news"},
          {"The Briefing", "Ang Ulat", 60, "news"},
          {"Weather Watch", "Bantay Panahon", 30, "news"},
          {"Business Today", "Negosyo Ngayon", 30, "news"},
          {"Town Hall", "Bulwagan", 60, "talk"},
          {"World Update", "Balitang Mundo", 30, "news"}}},
        {"kids",
         {{"Tala and Friends", "Si Tala at mga Kaibigan", 30, "kids"},
          {"Science Kalye", "Agham sa Kalye", 30, "kids"},
          {"Storytime Lola", "Kuwento ni Lola", 30, "kids"},
          {"Cartoon Block", "Cartoons", 60, "kids"},
          {"Math Jeepney", "Jeepney ng Matematika", 30, "kids"}}},
        {"movies",
         {{"Action Sine", "Aksyon Sine", 120, "movie"},
          {"Romance Matinee", "Pelikulang Pag-ibig", 120, "movie"},
          {"Horror sa Probinsya", "Lagim sa Probinsya", 90, "movie"},
          {"Comedy Hit", "Katatawanan", 120, "movie"},
          {"Classic Cinema", "Klasikong Pelikula", 150, "movie"}}},
        {"documentary",
         {{"Wild Philippines", "Kalikasan", 60, "documentary"},
          {"Reef Stories", "Kuwento ng Bahura", 60, "documentary"},
          {"Heritage Trail", "Landas ng Pamana", 60, "documentary"},
          {"Makers", "Manlilikha", 30, "documentary"},
          {"Rice Terraces", "Hagdan-hagdang Palayan", 90, "documentary"}}},
        {"lifestyle",
         {{"Kusina Express", "Kusina Express", 30, "lifestyle"},
          {"Island Hopping", "Palipat-lipat sa Isla", 60, "travel"},
          {"Home Makeover", "Bagong Bahay", 60, "lifestyle"},
          {"Fit Pinoy", "Malusog na Pinoy", 30, "lifestyle"},
          {"Market Day", "Araw ng Palengke", 60, "lifestyle"}}},
    };
    return table;
}

// A small deterministic generator, so every demo looks the same.
struct Dice {
    uint64_t state;
    // Steps the state first and then reads it, so the seed itself is never returned. The unsigned
    // product wraps modulo 2^64 by definition, which gives the same sequence on every platform.
    uint32_t next()
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // Keeps the top 31 bits. In a generator of this form the low bits repeat after short
        // periods, and the caller's modulo by a small list size would show that as a pattern.
        return uint32_t(state >> 33);
    }
};

// Takes start and end as given, in epoch seconds, and does not look at show.minutes, because the
// caller may have cut the last show of a day short.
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

}  // namespace

const std::vector<DemoChannel>& demoChannels()
{
    using M = epg::ChannelMode;
    // Rows are addressed by position, and the position feeds the seed in demoProgrammes, so a row
    // inserted in the middle changes the programmes of the channels after it; add new ones at the
    // end. The ids are repeated as plain text in the scout and weekly demos and have to stay in
    // step. The rows in manual mode are the ones with a HAND or NONE source state.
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

int64_t manilaMidnight(int64_t t)
{
    // Shifts to Manila wall time, so that whole days can be cut off with plain division; the shift
    // is taken back at the end.
    const int64_t local = t + kManila;
    // Division in C++ rounds towards zero, so times before the epoch need the second form to round
    // down. For t = -28801, local is -1 and (-1 - 86400 + 1) / 86400 gives day -1, hence -115200;
    // plain division would give day 0 and a midnight later than t.
    return (local >= 0 ? local / kDay : (local - kDay + 1) / kDay) * kDay - kManila;
}

std::vector<epg::Event> demoProgrammes(size_t index, int64_t from, int64_t to)
{
    // An index past the list throws std::out_of_range.
    const DemoChannel& c = demoChannels().at(index);
    const auto& list = shows().at(c.kind);
    std::vector<epg::Event> out;
    // Works in whole days and does not trim to the window: from 10:00 on the 5th to 10:00 on the
    // 7th yields all of the 5th, 6th and 7th. A `to` that falls exactly on a midnight leaves that
    // day out.
    for (int64_t midnight = manilaMidnight(from); midnight < to; midnight += kDay) {
        const uint64_t day = uint64_t((midnight + kManila) / kDay);
        // A fresh generator for each day is what makes a day independent of where the window
        // starts. One generator running across days would give other shows for the same date.
        Dice dice{(index * 7919 + 17) ^ (day * 2654435761ULL)};
        // Drops one draw, so that the seeds of neighbouring channels, which differ little, are
        // mixed once more before the first pick.
        dice.next();
        // Derived from the day as well, to stay repeatable: day 20001 gives 1 * 20 + 1 = 21. The
        // modulo keeps the starting number below 20000.
        int episode = int(day % 1000) * 20 + 1;
        for (int64_t t = midnight; t < midnight + kDay;) {
            const Show& show = list[dice.next() % list.size()];
            // A 45-minute show from 06:00 would end at 06:45 and be rounded up to 07:00; the
            // present lengths are multiples of 30 and pass unchanged. A 120-minute show from 23:00
            // is cut to 60 minutes.
            int64_t end = t + int64_t(show.minutes) * 60;
            // Ends on the half hour so the grid looks like a real guide; a day ends at midnight.
            end = std::min((end + 1799) / 1800 * 1800, midnight + kDay);
            out.push_back(programme(c.id, show, t, end, episode++));
            // The next show starts where this one ends, which leaves neither gaps nor overlaps,
            // and the cut at midnight ends the loop exactly on the day's end.
            t = end;
        }
    }
    return out;
}

}  // namespace tavrel::server
