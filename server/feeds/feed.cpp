#include "feeds/feed.h"

#include <algorithm>

namespace epg = veltrum::epg::v1;

namespace tavrel::server {

namespace {
bool earlier(const epg::Event& a, const epg::Event& b)
{
    return a.start().seconds() < b.start().seconds();
}
}  // namespace

std::vector<epg::Event> Feed::programmesOf(const std::string& channel) const
{
    std::vector<epg::Event> out;
    for (const auto& p : programmes)
        if (p.channel == channel)
            out.push_back(p.event);
    std::stable_sort(out.begin(), out.end(), earlier);
    return out;
}

std::map<std::string, std::vector<const epg::Event*>> Feed::byChannel() const
{
    std::map<std::string, std::vector<const epg::Event*>> out;
    for (const auto& p : programmes)
        out[p.channel].push_back(&p.event);
    for (auto& [channel, list] : out)
        std::stable_sort(list.begin(), list.end(),
                         [](const epg::Event* a, const epg::Event* b) { return earlier(*a, *b); });
    return out;
}

}  // namespace tavrel::server
