/*
 * Builds scout messages from short specs and runs a ScoutScreen over stores whose API calls are
 * answered from plain lists. A test creates a ScoutFixture, fills its lists and calls open(),
 * which loads the channels, shows the screen and waits for the first loads. The responder reads
 * the lists at the moment of each call, so a changed list takes effect at the next reload. Calls
 * it does not answer stay pending until the test resolves or fails them. Helpers that look into
 * the screen need open() first, because no screen exists before it.
 */
#pragma once

// Runs, results, proposals and catalogue feeds with just the fields a test cares about,
// and a scout screen over stores fed by the fake API, as the shell would make it.

#include <QApplication>
#include <QHash>
#include <QTest>

#include "kit/veltrum_banner.h"
#include "kit/veltrum_button.h"
#include "kit/veltrum_label.h"
#include "kit/veltrum_overlay.h"
#include "kit/veltrum_segmented.h"
#include "state/app_commands.h"
#include "state/channels_store.h"
#include "state/navigation.h"
#include "state/scout_store.h"
#include "state/sources_store.h"
#include "ui/scout/scout_screen.h"
#include "unit/state/fake_api.h"
#include "support/run_task.h"
#include "util/int64.h"

inline const QDateTime fixedNow = QDateTime(QDate(2026, 11, 18), QTime(6, 0), Qt::UTC);

// Filled by position in field order: {"ch4", {}, 0, "none"} is a channel with no proposals, no
// hours and an empty note. The strings reach protobuf setters as char pointers and must not be
// null.
struct ResultSpec {
    const char* channel;
    QStringList proposals = {};
    double hours = 0;
    const char* foundBy = "catalogue";
    const char* note = "";
};

inline epg::ScoutRun makeRun(const char* id, epg::ScoutRunState state, int done, int total,
                             std::initializer_list<ResultSpec> results = {}, qint64 tokens = -1)
{
    epg::ScoutRun run;
    run.set_id(id);
    run.set_state(state);
    run.set_started_by("ana");
    *run.mutable_started_at() = int64::tsOf(fixedNow);
    run.set_channels_done(done);
    run.set_channels_total(total);
    // Added up from the results so the run's total agrees with its rows: results with 3, 1 and 0
    // proposals give 4.
    int proposals = 0;
    for (const auto& r : results) {
        auto* result = run.add_results();
        result->set_channel_id(r.channel);
        for (const QString& p : r.proposals)
            result->add_proposal_ids(p.toStdString());
        proposals += int(r.proposals.size());
        result->set_best_hours(r.hours);
        result->set_found_by(r.foundBy);
        result->set_note(r.note);
    }
    run.set_proposals_created(proposals);
    // The default of -1 leaves the agent off; 0 or more turns it on, so an agent run that used no
    // tokens differs from a run without the agent.
    if (tokens >= 0) {
        run.set_use_agent(true);
        run.set_agent_tokens(tokens);
    }
    return run;
}

struct ProposalSpec {
    const char* id;
    const char* channel;
    const char* site;
    double confidence = 0.8;
    int days = 7;
    bool dismissed = false;
};

inline epg::Proposal makeProposal(const ProposalSpec& s)
{
    epg::Proposal p;
    p.set_id(s.id);
    p.set_channel_id(s.channel);
    p.set_found_by("catalogue");
    p.set_confidence(s.confidence);
    p.set_dismissed(s.dismissed);
    p.set_evidence("Channel name and logo match the feed's listing.");
    auto* source = p.mutable_source();
    source->set_site(s.site);
    source->set_kind("xmltv");
    source->set_feed_channel_id(std::string(s.channel) + ".ph");
    source->set_url(std::string("https://") + s.site + "/guide.xml");
    source->set_variant("Luzon");
    source->set_timezone("Asia/Manila");
    source->set_coverage_days(s.days);
    return p;
}

// An empty site stays empty in the feed while its address falls back to the host feeds.example.ph,
// which the removal test expects to read in the question.
inline epg::CatalogFeed makeFeed(const char* id, const char* site, int rank, const char* error = "")
{
    epg::CatalogFeed f;
    f.set_id(id);
    f.set_site(site);
    f.set_url(std::string("https://") + (*site ? site : "feeds.example.ph") + "/epg.xml");
    f.set_rank(rank);
    f.set_channels_in_feed(rank / 2);
    f.set_last_error(error);
    // The removal test expects this version back as an argument of removeCatalogFeed.
    f.set_version(3);
    return f;
}

inline QString bannerText(VeltrumBanner* banner)
{
    return banner->findChild<VeltrumLabel*>()->text();
}

// The index is a segment's position, so passing int(ScoutTab) relies on the enum following the
// order of the tabs.
inline void clickSegment(VeltrumSegmented* control, int index)
{
    QTest::mouseClick(control, Qt::LeftButton, {}, control->segmentRect(index).center());
}

// Stores whose lists answer from the fields (changeable between reloads); a code in
// `unavailable` makes the scout lists fail with it. Other calls wait for the test.
struct ScoutFixture {
    // Members are destroyed in reverse order: the screen first, then what it points to, and the
    // API last, after the stores that hold its address.
    FakeApi api;
    ScoutStore store{&api};
    ChannelsStore channels{&api};
    SourcesStore sources{&api};
    Navigation navigation;
    AppCommands commands;
    QList<epg::ScoutRun> runs;
    QList<epg::CatalogFeed> catalog;
    QHash<QString, QList<epg::Proposal>> proposals;  // by channel
    QList<epg::ChannelHealth> channelList;
    // Makes listScoutRuns and listCatalog fail with unimplemented; channels, proposals and single
    // runs still answer.
    bool unavailable = false;
    std::unique_ptr<ScoutScreen> screen;

    ScoutFixture()
    {
        // ch2 is the one channel with an approved source, and ch3 has no name.
        for (const auto& [id, name, source] :
             {std::tuple{"ch1", "Alpha", epg::SOURCE_STATE_NONE},
              std::tuple{"ch2", "Bravo", epg::SOURCE_STATE_APPROVED}, std::tuple{"ch3", "", epg::SOURCE_STATE_NONE},
              std::tuple{"ch4", "Delta", epg::SOURCE_STATE_PROPOSED}}) {
            epg::ChannelHealth c;
            c.set_id(id);
            c.set_name(name);
            c.set_source_state(source);
            c.set_hours_covered24h(12);
            channelList << c;
        }
        // The lambda keeps this pointer, so a fixture has to stay where it was built and must not
        // be copied or moved.
        api.responder = [this](FakeCall& call) {
            if (call.name == QLatin1String("listChannels")) {
                call.resolve(channelList);
            } else if (call.name == QLatin1String("listScoutRuns")) {
                if (unavailable)
                    call.fail(StatusCode::unimplemented,
                              QStringLiteral("This server does not offer that yet. Update tavrel-epg and try again."));
                else
                    call.resolve(runs);
            } else if (call.name == QLatin1String("listCatalog")) {
                if (unavailable)
                    call.fail(StatusCode::unimplemented,
                              QStringLiteral("This server does not offer that yet. Update tavrel-epg and try again."));
                else
                    call.resolve(catalog);
            } else if (call.name == QLatin1String("getScoutRun")) {
                // An id that is not in runs matches nothing here, and the call stays pending.
                for (const auto& run : runs)
                    if (QString::fromStdString(run.id()) == call.args.at(0).toString())
                        return call.resolve(run);
            } else if (call.name == QLatin1String("listProposals")) {
                call.resolve(proposals.value(call.args.at(0).toString()));
            }
        };
    }

    // Opens the section as the shell would, after an optional hand-over, and waits for
    // its first loads.
    ScoutScreen* open(bool canChange = true, std::optional<QStringList> handOver = std::nullopt)
    {
        run(channels.reload());
        // The hand-over has to be in the navigation before the screen is built, as it is when the
        // user arrives from another section.
        if (handOver)
            navigation.goScout(*handOver);
        screen = std::make_unique<ScoutScreen>(&store, &channels, &sources, &navigation, &commands, canChange);
        screen->resize(1320, 800);
        screen->show();
        QApplication::setActiveWindow(screen.get());
        QTest::qWaitForWindowExposed(screen.get());
        turnUntil([this] { return api.count("listCatalog") >= 1 && store.loaded() && !store.loading(); });
        return screen.get();
    }
    // Visibility is judged relative to the screen, so a widget on a hidden tab counts as not
    // shown. Null gives false, which lets a test pass a failed lookup straight in.
    bool shows(QWidget* w) const { return w && w->isVisibleTo(screen.get()); }
    // The texts of the dialog open over the screen; empty while none is.
    QStringList dialogTexts() const
    {
        const QList<VeltrumOverlay*> open = VeltrumOverlay::openIn(screen.get());
        QStringList texts;
        if (!open.isEmpty()) {
            for (auto* label : open.last()->findChildren<VeltrumLabel*>())
                texts << label->text();
        }
        return texts;
    }
    // Clicks the button labelled `label` in that dialog once its opening transition ended.
    bool choose(const QString& label) const
    {
        // The last overlay in the list is taken as the open dialog, as in dialogTexts(). False
        // means that there was no dialog or no button with that label.
        const QList<VeltrumOverlay*> open = VeltrumOverlay::openIn(screen.get());
        if (open.isEmpty())
            return false;
        QTest::qWait(300);
        for (auto* button : open.last()->findChildren<VeltrumButton*>()) {
            if (button->label() == label) {
                QTest::mouseClick(button, Qt::LeftButton);
                return true;
            }
        }
        return false;
    }
    template <class Part>
    Part* part(const QString& name) const
    {
        return screen->findChild<Part*>(name);
    }
    VeltrumSegmented* tabs() const { return part<VeltrumSegmented>(u"tabs"_qs); }
};
