/*
 * Builds the app's sources screen for tests: an app over a fake server, already signed in, plus
 * builders for sources and proposals. The constructor installs an answering hook, logs in through
 * the real login screen and sends the stream's ready event, so a test starts in the shell. Tests
 * fill the `sources` and `proposals` maps, which the hook reads at the moment of each list call,
 * and then open the screen with show(). Calls the hook declines stay pending until the test
 * resolves or fails them through api().
 */
#pragma once

// The sources screen inside the real shell over a fake server: two channels, and the
// sources, proposals and probe answers a test sets (or holds back, to answer by hand).

#include <QMap>
#include <QVBoxLayout>

#include "kit/veltrum_button.h"
#include "kit/veltrum_overlay.h"
#include "kit/veltrum_text_field.h"
#include "state/navigation.h"
#include "state/sources_store.h"
#include "state/workspace_scope.h"
#include "ui/channels/channel_fixtures.h"
#include "ui/login_screen.h"
#include "ui/root.h"
#include "ui/shell.h"
#include "ui/shell/shell_harness.h"
#include "ui/sources/add_source_sheet.h"
#include "ui/sources/channel_sources.h"
#include "ui/sources/sources_screen.h"

namespace sourcesfixture {

// Fixed to channel tv1, kind xmltv and version 4; tests that check the version sent with an action
// rely on that 4.
inline epg::Source source(const char* id, const char* site, const char* feedId, epg::SourceState state,
                          epg::SourceUse use = epg::SOURCE_USE_UNSPECIFIED, bool primary = false)
{
    epg::Source s;
    s.set_id(id);
    s.set_channel_id("tv1");
    s.set_kind("xmltv");
    s.set_site(site);
    s.set_feed_channel_id(feedId);
    s.set_state(state);
    s.set_use(use);
    s.set_primary(primary);
    s.set_version(4);
    return s;
}

// The nested source has an empty id and the proposed state. The dismissed flag matters to the
// harness's own listProposals answer, which filters on it.
inline epg::Proposal proposal(const char* id, double confidence, bool dismissed = false)
{
    epg::Proposal p;
    p.set_id(id);
    p.set_channel_id("tv1");
    *p.mutable_source() = source("", "guides.example", "tv-one.ph", epg::SOURCE_STATE_PROPOSED);
    p.mutable_source()->set_url("https://guides.example/ph.xml");
    p.mutable_source()->set_coverage_days(2);
    p.set_found_by("scout run 12");
    p.set_evidence("Name and logo match; 46 h of the next 48 h.");
    p.set_confidence(confidence);
    p.set_dismissed(dismissed);
    return p;
}

// One instance is one signed-in session. Changing a map affects later list calls, not answers
// already given.
struct SourcesHarness : ShellHarness {
    QMap<QString, QList<epg::Source>> sources;
    QMap<QString, QList<epg::Proposal>> proposals;
    // Source and proposal lists wait for the test to answer them.
    bool holdLists = false;

    // The roles decide what the panes offer: the default scheduler can edit, while tests of the
    // read-only view pass the viewer role.
    explicit SourcesHarness(QList<console::Role> roles = {console::ROLE_SCHEDULER})
    {
        user = makeUser(QStringLiteral("ana"), roles);
        // Returning true marks the call as answered. Both this hook and the user are set before
        // start(), so they are in place for the first calls.
        extra = [this](FakeCall& call) {
            if (call.name == QLatin1String("listChannels")) {
                call.resolve(makeChannels({{"tv1", "TV One", epg::CHANNEL_MODE_REVIEW, epg::SOURCE_STATE_APPROVED},
                                           {"tv2", "", epg::CHANNEL_MODE_AUTO, epg::SOURCE_STATE_NONE}}));
                return true;
            }
            // A channel missing from the map gives an empty list, which is how tv2 gets "no
            // sources" without setup. Setting holdLists back to false does not answer calls
            // already held.
            if (call.name == QLatin1String("listSources") && !holdLists) {
                call.resolve(sources.value(call.args.at(0).toString()));
                return true;
            }
            if (call.name == QLatin1String("listProposals") && !holdLists) {
                // Filters as the server would: the second argument asks for dismissed proposals
                // too, otherwise they are left out.
                QList<epg::Proposal> shown;
                for (const epg::Proposal& p : proposals.value(call.args.at(0).toString()))
                    if (call.args.at(1).toBool() || !p.dismissed())
                        shown << p;
                call.resolve(shown);
                return true;
            }
            // Declined calls, such as probeFeed or a held listSources, wait for the test to pick
            // them up with next().
            return false;
        };
        start();
        QVERIFY(spinUntil([&] { return qobject_cast<LoginScreen*>(app->root()->current()) != nullptr; }));
        auto login = qobject_cast<LoginScreen*>(app->root()->current());
        login->findChild<VeltrumTextField*>(u"username"_qs)->setText(QStringLiteral("ana"));
        login->findChild<VeltrumTextField*>(u"password"_qs)->setText(QStringLiteral("secret"));
        login->submit();
        QVERIFY(spinUntil([&] { return qobject_cast<Shell*>(app->root()->current()) != nullptr; }));
        // The stream has to exist before the ready event can be emitted on it.
        QVERIFY(spinUntil([&] { return api() && api()->lastStream(); }));
        epg::ChangeEvent ready;
        ready.set_kind(epg::CHANGE_EVENT_KIND_READY);
        emit api()->lastStream()->received(ready);
    }

    // Returns null if the screen does not appear in time, so callers check it or what they find in
    // it. An empty channel id opens the section with no channel chosen.
    SourcesScreen* show(const QString& channelId)
    {
        app->context().navigation->go(Section::sources, channelId);
        SourcesScreen* screen = nullptr;
        spinUntil([&] {
            // Cast anew on every turn, because the root's current screen and the shell's screen
            // can both change while navigation settles.
            auto shell = qobject_cast<Shell*>(app->root()->current());
            screen = shell ? qobject_cast<SourcesScreen*>(shell->screen()) : nullptr;
            return screen != nullptr;
        });
        return screen;
    }

    SourcesStore* store() const { return app->context().stores->sources(); }

    // Null when no overlay is open and also when the top one is something else, such as a dialog
    // over the sheet.
    sources::AddSourceSheet* openSheet() const
    {
        VeltrumOverlay* overlay = topOverlay(window.get());
        return overlay ? overlay->findChild<sources::AddSourceSheet*>() : nullptr;
    }

    // One of the open sheet's actions, "cancel" or "add", which sit in its action row.
    VeltrumButton* sheetAction(const QString& name) const
    {
        VeltrumOverlay* overlay = topOverlay(window.get());
        return overlay ? overlay->findChild<VeltrumButton*>(name) : nullptr;
    }
};

// The widget named `name` under `parent`, of type T.
template <typename T>
T* named(const QObject* parent, const QString& name)
{
    // Searches the whole subtree, not just direct children. A null parent gives null, so lookups
    // can be nested.
    return parent ? parent->findChild<T*>(name) : nullptr;
}

}  // namespace sourcesfixture
