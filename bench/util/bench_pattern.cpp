// expandPattern of a 50-rule pattern over one week, as the editor's preview does it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "util/pattern_expand.h"
#include "veltrum/epg/v1/patterns.pb.h"

int main()
{
    veltrum::epg::v1::Pattern pattern;
    pattern.set_label("A full week");
    for (int i = 0; i < 50; ++i) {
        auto* rule = pattern.add_rules();
        // Each rule skips the days where i + d divides by 3: rule 0 runs on days 1, 2, 4, 5 and 7,
        // rule 2 on 2, 3, 5 and 6.
        for (int d = 1; d <= 7; ++d)
            if ((i + d) % 3 != 0)
                rule->add_days_of_week(d);
        // Starts are 28 minutes apart and programmes last 25, which leaves 3 minutes between
        // rules. The last rule starts at 22:52, so none runs past midnight.
        const int minute = (i * 28) % 1440;
        rule->set_start(QStringLiteral("%1:%2")
                            .arg(minute / 60, 2, 10, QLatin1Char('0'))
                            .arg(minute % 60, 2, 10, QLatin1Char('0'))
                            .toStdString());
        rule->set_duration_minutes(25);
        (*rule->mutable_title())["en"] = "Programme " + std::to_string(i);
        (*rule->mutable_title())["tl"] = "Palabas " + std::to_string(i);
    }
    auto* off = pattern.add_exceptions();
    // The Friday of the week expanded below, so the exception falls inside the measured range.
    off->set_date("2026-12-25");
    const QDateTime monday(QDate(2026, 12, 21), QTime(0, 0), Qt::UTC);

    qsizetype items = 0;
    std::vector<double> times;
    for (int i = 0; i < 2001; ++i) {
        const auto start = std::chrono::steady_clock::now();
        // Every run expands the same input, so the count kept from the last one holds for all.
        items = expandPattern(pattern, monday).size();
        times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    std::printf("50 rules, one week: %lld items\n", static_cast<long long>(items));
    std::printf("pattern: %.1f us\n", times[times.size() / 2]);
    return 0;
}
