/*
 * Fills three manual channels with hand-made schedules: weekly patterns for two of them and an
 * imported CSV day for the third. The data goes through PatternDesk and ImportDesk under a
 * scheduler's identity instead of straight into storage. A meta key is checked first and written
 * last, so the seeding happens once per database.
 */
#include "demo_weekly_and_csv.h"

#include <QDateTime>

#include "imports/import_desk.h"
#include "patterns/pattern_desk.h"
#include "storage/storage.h"
#include "veltrum/console/v1/auth.pb.h"

namespace epg = veltrum::epg::v1;

namespace tavrel::server {

namespace {

constexpr int64_t kManila = 8 * 3600;

// Adds Manila's fixed offset and reads the result as UTC, which needs no time zone data. At 20:00
// UTC on the 1st it is 04:00 on the 2nd in Manila, so days = 0 gives the 2nd.
std::string manilaDate(int64_t now, int days)
{
    return QDateTime::fromSecsSinceEpoch(now + kManila + int64_t(days) * 86400, Qt::UTC)
        .date()
        .toString(Qt::ISODate)
        .toStdString();
}

// Days run from 1 for Monday to 7 for Sunday; `start` is Manila wall time, as both patterns set
// that zone.
epg::PatternRule rule(std::vector<int> days, const char* start, int minutes, const char* en, const char* tl,
                      const char* genre)
{
    epg::PatternRule r;
    for (int d : days)
        r.add_days_of_week(d);
    r.set_start(start);
    r.set_duration_minutes(minutes);
    (*r.mutable_title())["en"] = en;
    (*r.mutable_title())["tl"] = tl;
    r.set_genre(genre);
    r.set_rating("G");
    return r;
}

}  // namespace

void seedWeeklyAndCsvDemo(Storage& storage, PatternDesk& patterns, ImportDesk& imports, int64_t now)
{
    bool seeded = false;
    storage.read([&](Transaction& tx) { seeded = tx.meta("demo_weekly_csv_seeded").has_value(); });
    if (seeded)
        return;
    Caller scheduler;
    scheduler.user = "scheduler";
    scheduler.roles = {veltrum::console::v1::ROLE_SCHEDULER};

    epg::Pattern bulletin;
    bulletin.set_channel_id("tinig");
    bulletin.set_label("Community week");
    bulletin.set_timezone("Asia/Manila");
    *bulletin.add_rules() = rule({1, 2, 3, 4, 5}, "07:00", 60, "Community Bulletin", "Balitang Pamayanan", "news");
    *bulletin.add_rules() = rule({1, 2, 3, 4, 5}, "18:00", 30, "Barangay Hour", "Oras ng Barangay", "talk");
    *bulletin.add_rules() = rule({7}, "16:00", 90, "Sunday Forum", "Talakayan sa Linggo", "talk");
    // Carries a date and no replacement, unlike the fiesta below.
    auto* dayOff = bulletin.add_exceptions();
    dayOff->set_date(manilaDate(now, 4));
    patterns.create(scheduler, bulletin, now);

    epg::Pattern evenings;
    evenings.set_channel_id("bulkan");
    evenings.set_label("Bicol evenings");
    evenings.set_timezone("Asia/Manila");
    *evenings.add_rules() = rule({1, 2, 3, 4, 5, 6, 7}, "19:00", 60, "Gabi ng Bikol", "Gabi ng Bikol", "culture");
    auto* fiesta = evenings.add_exceptions();
    // The evening rule covers all seven days, so this date always meets a programme to replace.
    fiesta->set_date(manilaDate(now, 2));
    *fiesta->mutable_replacement() =
        rule({}, "19:00", 120, "Peñafrancia Fiesta Special", "Espesyal ng Pista", "special");
    patterns.create(scheduler, evenings, now);

    // A day of programmes from the station's own spreadsheet.
    std::string csv = "channel_id,date,start,end,title,title_tl,genre\r\n";
    const std::string day = manilaDate(now, 3);
    const char* hours[][4] = {
        {"06:00", "08:00", "Umaga sa Ilocos", "Umaga sa Ilocos"},
        {"08:00", "09:00", "Farm Report", "Ulat sa Bukid"},
        {"09:00", "11:00", "Kwentuhan", "Kwentuhan"},
        {"11:00", "12:00", "Noon News", "Balita sa Tanghali"},
        {"12:00", "14:00", "Vigan Heritage Walk", "Pamanang Vigan"},
    };
    // Fields are joined without quoting, so the titles above must not contain commas, quotes or
    // line breaks.
    for (const auto& s : hours)
        csv += "amianan," + day + "," + s[0] + "," + s[1] + "," + s[2] + "," + s[3] + ",local\r\n";
    const auto preview = imports.preview("amianan-local.csv", csv);
    // Passes the same name and text as the preview, with the hash it returned; altering csv
    // between the two calls would leave that hash describing other text.
    imports.commit(scheduler, "amianan-local.csv", csv, preview.sha256(), now);

    // Comes last, so a run that stops earlier leaves the key unset and the next call starts from
    // the beginning.
    storage.write([&](Transaction& tx) { tx.putMeta("demo_weekly_csv_seeded", std::to_string(now)); });
}

}  // namespace tavrel::server
