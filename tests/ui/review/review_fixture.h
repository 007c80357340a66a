#pragma once

// Revisions and diffs with just the fields a test cares about, and review and channel
// stores over the fake API that answer their lists at once.

#include <QHash>

#include "kit/veltrum_label.h"
#include "kit/veltrum_banner.h"
#include "state/channels_store.h"
#include "state/review_store.h"
#include "unit/state/fake_api.h"
#include "support/run_task.h"
#include "util/int64.h"

inline const QDateTime fixedNow = QDateTime(QDate(2026, 11, 18), QTime(6, 0), Qt::UTC);

struct RevisionSpec {
    qint64 id;
    const char* channel = "ch1";
    // Minutes before fixedNow.
    int age = 10;
    const char* origin = "feed";
    // Names of the checks that failed; the revision passed when there are none.
    QStringList failed = {};
    int added = 0;
    int changed = 0;
    int removed = 0;
    double fraction = 0;
    epg::RevisionStatus status = epg::REVISION_STATUS_PENDING;
};

inline epg::Revision makeRevision(const RevisionSpec& s)
{
    epg::Revision r;
    r.set_id(s.id);
    r.set_channel_id(s.channel);
    r.set_origin(s.origin);
    r.set_status(s.status);
    *r.mutable_created_at() = int64::tsOf(fixedNow.addSecs(-60 * s.age));
    for (const char* name : {"min_ahead", "no_overlap", "durations"}) {
        auto* check = r.add_checks();
        check->set_name(name);
        check->set_passed(!s.failed.contains(QLatin1String(name)));
        if (!check->passed())
            check->set_detail("3 programmes are shorter than a minute");
    }
    r.set_checks_passed(s.failed.isEmpty());
    r.set_added(s.added);
    r.set_changed(s.changed);
    r.set_removed(s.removed);
    r.set_event_count(40 + s.added - s.removed);
    r.set_changed_fraction24h(s.fraction);
    r.set_version(s.id * 10);
    return r;
}

inline QList<epg::Revision> makeRevisions(std::initializer_list<RevisionSpec> specs)
{
    QList<epg::Revision> out;
    for (const auto& s : specs)
        out << makeRevision(s);
    return out;
}

// A programme from `hour` (Manila wall clock on 18 November) for `minutes`; no end when
// `minutes` is 0.
inline epg::Event makeProgramme(const char* title, int hour, int minutes = 60)
{
    epg::Event e;
    const QDateTime start = QDateTime(QDate(2026, 11, 18), QTime(hour, 0), Qt::UTC).addSecs(-8 * 3600);
    *e.mutable_start() = int64::tsOf(start);
    if (minutes > 0)
        *e.mutable_end() = int64::tsOf(start.addSecs(60 * minutes));
    (*e.mutable_title())["en"] = title;
    return e;
}

// Stores whose lists answer with `revisions` and `channels` (changeable between reloads)
// and whose diffs answer from `diffs` (a missing one waits for the test).
struct ReviewFixture {
    FakeApi api;
    ReviewStore store{&api};
    ChannelsStore channelsStore{&api};
    QList<epg::Revision> revisions;
    QList<epg::ChannelHealth> channels;
    QHash<qint64, epg::RevisionDiff> diffs;

    explicit ReviewFixture(QList<epg::Revision> list)
        : revisions(std::move(list))
    {
        epg::ChannelHealth alpha, bravo;
        alpha.set_id("ch1");
        alpha.set_name("Alpha");
        bravo.set_id("ch2");
        bravo.set_name("Bravo");
        channels = {alpha, bravo};
        api.responder = [this](FakeCall& call) {
            if (call.name == QLatin1String("listRevisions"))
                call.resolve(revisions);
            else if (call.name == QLatin1String("listChannels"))
                call.resolve(channels);
            else if (call.name == QLatin1String("getDiff") && diffs.contains(call.args.at(0).toLongLong()))
                call.resolve(diffs.value(call.args.at(0).toLongLong()));
        };
    }
    void load()
    {
        run(channelsStore.reload());
        run(store.reload());
    }
};

inline QString bannerText(VeltrumBanner* banner)
{
    return banner->findChild<VeltrumLabel*>()->text();
}
