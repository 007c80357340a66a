#pragma once

#include <string>

#include <nlohmann/json.hpp>

// Manifest pieces the update tests build on.
namespace update_test_data {

// A well-formed entry for tavrel-epg whose latest release is `build`.
inline nlohmann::json entry(int build, const std::string& version = "1.0.1")
{
    return {{"bundle_id", "com.veltrum.tavrel-epg"},
            {"name", "Tavrel EPG"},
            {"latest",
             {{"version", version},
              {"build", build},
              {"zip_url", "https://localhost/tavrel-epg-" + std::to_string(build) + ".zip"},
              {"zip_sha256", std::string(64, 'b')},
              {"zip_size", 1234},
              {"notes", "Faster timeline."}}}};
}

// A payload of sequence `seq` with these app entries.
inline nlohmann::json payload(int seq, const nlohmann::json& apps)
{
    return {{"schema", 1}, {"seq", seq}, {"apps", apps}, {"published_at", "2026-12-16T08:00:00Z"}};
}

}  // namespace update_test_data
