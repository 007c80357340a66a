/*
 * Converts between compact feed programmes and guide Event messages, and groups a feed's
 * programmes by channel. Readers fill the plain records; byChannel() hands out sorted pointers to
 * them without copying, so that a caller can filter first and call event() on the few it keeps.
 * programmesOf() does the same for one channel but returns finished messages.
 */
#include "feeds/feed.h"

#include <algorithm>

#include "guide/timestamps.h"

namespace epg = veltrum::epg::v1;

namespace tavrel::server {

namespace {
bool earlier(const FeedProgramme* a, const FeedProgramme* b)
{
    return a->start < b->start;
}
}  // namespace

FeedProgramme::FeedProgramme(std::string channel, const epg::Event& e)
    : channel(std::move(channel))
    , start(e.start().seconds())
    , end(e.end().seconds())
    , title(e.title().begin(), e.title().end())
    , synopsis(e.synopsis().begin(), e.synopsis().end())
    , genre(e.genre())
    , rating(e.rating())
    , series(e.series())
    , season(e.season())
    , episode(e.episode())
    , minAge(e.min_age())
    , live(e.live())
{
}

epg::Event FeedProgramme::event() const
{
    epg::Event e;
    setTime(e.mutable_start(), start);
    setTime(e.mutable_end(), end);
    for (const auto& [lang, text] : title)
        (*e.mutable_title())[lang] = text;
    for (const auto& [lang, text] : synopsis)
        (*e.mutable_synopsis())[lang] = text;
    e.set_genre(genre);
    e.set_rating(rating);
    e.set_series(series);
    e.set_season(season);
    e.set_episode(episode);
    e.set_min_age(minAge);
    e.set_live(live);
    return e;
}

void addText(FeedTexts& texts, std::string lang, std::string text)
{
    // A linear search is enough for the few languages of one programme, and it keeps the feed's
    // order, which a map would lose.
    if (std::none_of(texts.begin(), texts.end(), [&](const auto& t) { return t.first == lang; }))
        texts.emplace_back(std::move(lang), std::move(text));
}

std::vector<epg::Event> Feed::programmesOf(const std::string& channel) const
{
    std::vector<const FeedProgramme*> mine;
    for (const auto& p : programmes)
        if (p.channel == channel)
            mine.push_back(&p);
    // Stable, so programmes with the same start stay in document order.
    std::stable_sort(mine.begin(), mine.end(), earlier);
    std::vector<epg::Event> out;
    out.reserve(mine.size());
    for (const FeedProgramme* p : mine)
        out.push_back(p->event());
    return out;
}

std::map<std::string, std::vector<const FeedProgramme*>> Feed::byChannel() const
{
    // The pointers lead into `programmes`: they hold only while this Feed lives and that vector is
    // not changed. Channels without programmes get no entry.
    std::map<std::string, std::vector<const FeedProgramme*>> out;
    for (const auto& p : programmes)
        out[p.channel].push_back(&p);
    for (auto& [channel, list] : out)
        std::stable_sort(list.begin(), list.end(), earlier);
    return out;
}

}  // namespace tavrel::server
