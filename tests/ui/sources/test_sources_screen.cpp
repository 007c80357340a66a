// The sources screen inside the real shell, over a fake server.
#include <QPointer>
#include <QTest>

#include "kit/veltrum_badge.h"
#include "kit/veltrum_banner.h"
#include "kit/veltrum_empty.h"
#include "kit/veltrum_icon.h"
#include "kit/veltrum_label.h"
#include "kit/veltrum_nav_bar.h"
#include "kit/veltrum_row.h"
#include "kit/veltrum_switch.h"
#include "kit/veltrum_text_field.h"
#include "state/app_commands.h"
#include "ui/sources/proposal_card.h"
#include "ui/sources/source_card.h"
#include "ui/sources/source_text.h"
#include "ui/sources/sources_harness.h"
#include "ui/widgets/channel_list_pane.h"
#include "ui/widgets/read_only_note.h"

using namespace sourcesfixture;
using sources::ChannelSources;
using sources::ProposalCard;
using sources::SourceCard;

namespace {
// Takes the first label inside the banner and expects both to exist, so call it only for a banner
// known to be there.
QString bannerText(const VeltrumBanner* banner)
{
    return banner->findChild<VeltrumLabel*>()->text();
}

// Null when there is no screen or no channel is chosen. Ask again after a switch of channel rather
// than keep the old pointer.
ChannelSources* paneOf(SourcesScreen* screen)
{
    return screen ? screen->findChild<sources::ChannelSources*>(u"channelSources"_qs) : nullptr;
}

// Counts only the cards visible within the pane, so a card that is hidden but still a child does
// not distort the number.
QList<SourceCard*> sourceCards(ChannelSources* pane)
{
    QList<SourceCard*> cards;
    for (SourceCard* card : pane->findChildren<SourceCard*>())
        if (card->isVisibleTo(pane))
            cards << card;
    return cards;
}

// Null means that the card does not offer the action at all. Tests tell this apart from a button
// that is present but disabled.
VeltrumButton* cardButton(QWidget* card, const char* name)
{
    return card ? card->findChild<VeltrumButton*>(QLatin1String(name)) : nullptr;
}

// False both for a widget that does not exist and for one that is hidden.
bool shown(ChannelSources* pane, const char* name)
{
    auto widget = pane->findChild<QWidget*>(QLatin1String(name));
    return widget && widget->isVisibleTo(pane);
}
}  // namespace

// Covers the screen from the channel list down to the cards. Each test that opens the screen has
// its own harness and so its own login, store and fake server.
class TestSourcesScreen : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before the other tests and skips them if it fails, so missing fonts give
    // one clear failure.
    void initTestCase() { QVERIFY(fontsRender()); }
    void titlesAndCaptions_data();
    void titlesAndCaptions();
    void chooseAChannel();
    void approveForProductionAfterPilot();
    void proposedSourceWithPilotUse();
    void proposalsAcceptAndShowDismissed();
    void conflictOffersReload();
    void switchingChannelsNeverShowsTheOldAnswer();
    void readOnlyUser();

private:
    // Without usable fonts every glyph tends to be drawn as the same box, so ten i's come out as
    // wide as ten W's. A fixed-width default font would fail this check too.
    static bool fontsRender()
    {
        const QFontMetrics m(QApplication::font());
        return m.horizontalAdvance(QStringLiteral("iiiiiiiiii")) < m.horizontalAdvance(QStringLiteral("WWWWWWWWWW"));
    }
};

// Each row leaves out different parts, because the title and caption must drop an empty part
// together with its separator.
void TestSourcesScreen::titlesAndCaptions_data()
{
    QTest::addColumn<QString>("site");
    QTest::addColumn<QString>("feedId");
    QTest::addColumn<QString>("variant");
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("caption");
    // With no site the kind takes its place in the title. Variant and days are empty, and 0 days
    // is not written, so the caption is the kind alone.
    QTest::newRow("no site: the kind names it") << ""
                                                << "tv-one.ph"
                                                << "" << 0 << "xmltv / tv-one.ph"
                                                << "xmltv";
    // With no feed id the title ends after the site, without a trailing slash.
    QTest::newRow("site, no feed id") << "guides.example"
                                      << ""
                                      << "asia" << 0 << "guides.example"
                                      << "xmltv  |  variant asia";
    QTest::newRow("site and feed id") << "guides.example"
                                      << "tv1"
                                      << "" << 2 << "guides.example / tv1"
                                      << "xmltv  |  2 days of schedule";
}

// Needs no harness, as both texts are computed from the source alone.
void TestSourcesScreen::titlesAndCaptions()
{
    QFETCH(QString, site);
    QFETCH(QString, feedId);
    QFETCH(QString, variant);
    QFETCH(int, days);
    epg::Source s;
    s.set_kind("xmltv");
    s.set_site(site.toStdString());
    s.set_feed_channel_id(feedId.toStdString());
    s.set_variant(variant.toStdString());
    s.set_coverage_days(days);
    QTEST(sources::sourceTitle(s), "title");
    QTEST(sources::sourceCaption(s), "caption");
}

// Starts with no channel, picks the one without a source from the list, and then refreshes.
void TestSourcesScreen::chooseAChannel()
{
    SourcesHarness h;
    SourcesScreen* screen = h.show(QString());
    QVERIFY(screen);
    QCOMPARE(screen->findChild<VeltrumNavBar*>(u"navBar"_qs)->titleLabel()->text(), QStringLiteral("Sources"));
    QCOMPARE(screen->findChild<VeltrumNavBar*>(u"navBar"_qs)->subtitleLabel()->text(),
             QStringLiteral("Choose a channel"));
    // Without a channel the pane is not there at all, rather than present and empty.
    QVERIFY(!screen->findChild<sources::ChannelSources*>(u"channelSources"_qs));

    // The list marks the channel without a source and names each row's source state.
    ChannelListPane* list = screen->findChild<ChannelListPane*>(u"channelPane"_qs);
    QVERIFY(spinUntil([&] { return list->shownIds() == QStringList({"tv1", "tv2"}); }));
    // tv1 has an approved source in the channel list, so its row has no icon; tv2 has the state
    // NONE and gets one.
    QVERIFY(!list->rows().at(0)->findChild<VeltrumIcon*>());
    QVERIFY(list->rows().at(1)->findChild<VeltrumIcon*>());
    // Relies on the source state being the last label in the row.
    QVERIFY(list->rows().at(1)->findChildren<VeltrumLabel*>().last()->text() == QStringLiteral("No source"));

    QTest::mouseClick(list->rows().at(1), Qt::LeftButton);
    QCOMPARE(h.app->context().navigation->channelId(), QStringLiteral("tv2"));
    // tv2 has an empty name in the fixture, so the title falls back to its id.
    QCOMPARE(screen->findChild<VeltrumNavBar*>(u"navBar"_qs)->titleLabel()->text(), QStringLiteral("Sources: tv2"));
    QCOMPARE(screen->findChild<VeltrumNavBar*>(u"navBar"_qs)->subtitleLabel()->text(), QStringLiteral("No source"));
    // The empty state is shown once the lists have come back empty, hence the wait.
    QVERIFY(spinUntil([&] { return paneOf(screen) && shown(paneOf(screen), "noSources"); }));
    QVERIFY(shown(paneOf(screen), "noProposals"));

    // Refresh asks again while the screen is shown.
    const int asked = h.api()->count(QStringLiteral("listSources"));
    QVERIFY(h.app->context().commands->run(Cmd::refresh));
    QVERIFY(spinUntil([&] { return h.api()->count(QStringLiteral("listSources")) == asked + 1; }));
}

// Follows one approval step by step: the click, the call, the reload of both lists and the changed
// buttons. The lists are held so that the state in between can be seen.
void TestSourcesScreen::approveForProductionAfterPilot()
{
    SourcesHarness h;
    // Approved, in pilot use and already primary, which fixes the state of all three action
    // buttons checked below.
    epg::Source pilot = source("s1", "guides.example", "tv1", epg::SOURCE_STATE_APPROVED, epg::SOURCE_USE_PILOT, true);
    h.sources["tv1"] = {pilot};
    SourcesScreen* screen = h.show(QStringLiteral("tv1"));
    QVERIFY(spinUntil([&] { return paneOf(screen) && sourceCards(paneOf(screen)).size() == 1; }));
    ChannelSources* pane = paneOf(screen);
    SourceCard* card = sourceCards(pane).first();
    QVERIFY(!cardButton(card, "makePrimary"));  // already primary
    // The use already granted turns into a disabled label in the past tense, while the other use
    // stays on offer.
    QCOMPARE(cardButton(card, "approvePilot")->label(), QStringLiteral("Approved for pilot"));
    QVERIFY(!cardButton(card, "approvePilot")->isEnabled());
    VeltrumButton* production = cardButton(card, "approveProduction");
    QCOMPARE(production->label(), QStringLiteral("Approve for production"));

    // Set before the click, so the reload that follows the approval stays open until the test
    // answers it.
    h.holdLists = true;
    QTest::mouseClick(production, Qt::LeftButton);
    QVERIFY(spinUntil([&] { return h.api()->next(QStringLiteral("approve")) != nullptr; }));
    // The 4 is the version the source was loaded with; sending it lets the server notice a change
    // made in between.
    QCOMPARE(h.api()->next(QStringLiteral("approve"))->args,
             (QVariantList{"s1", int(epg::SOURCE_USE_PRODUCTION), qint64(4)}));
    // The pane records which source has an action running, and that source's button shows it as
    // busy.
    QCOMPARE(pane->runningId(), std::optional<QString>("s1"));
    QVERIFY(production->isBusy());

    // The answer has the new use and the next version, 5, as a server would return it.
    epg::Source approved = pilot;
    approved.set_use(epg::SOURCE_USE_PRODUCTION);
    approved.set_version(5);
    h.api()->next(QStringLiteral("approve"))->resolve(approved);
    QVERIFY(spinUntil([&] { return h.api()->next(QStringLiteral("listSources")) != nullptr; }));
    // The hook is holding lists, so both must be answered by hand. The approval counts as running
    // until the reload is done.
    h.api()->next(QStringLiteral("listSources"))->resolve(QList<epg::Source>{approved});
    h.api()->next(QStringLiteral("listProposals"))->resolve(QList<epg::Proposal>{});
    QVERIFY(spinUntil([&] { return !pane->runningId(); }));

    // Looked up again, since the reload may have replaced the card the old pointer refers to.
    card = sourceCards(pane).first();
    // A source has one use at a time: with production granted, pilot is on offer again.
    QCOMPARE(cardButton(card, "approvePilot")->label(), QStringLiteral("Approve for pilot"));
    QVERIFY(cardButton(card, "approvePilot")->isEnabled());
    QCOMPARE(cardButton(card, "approveProduction")->label(), QStringLiteral("Approved for production"));
    QVERIFY(!cardButton(card, "approveProduction")->isEnabled());
    // The message comes after the reload and tells the user which use was granted.
    QVERIFY(shown(pane, "infoBanner"));
    QCOMPARE(bannerText(pane->findChild<VeltrumBanner*>(QStringLiteral("infoBanner"))),
             QStringLiteral("Approved for production use."));
}

// State and use are separate fields, so a source can name a use before anyone has approved it.
void TestSourcesScreen::proposedSourceWithPilotUse()
{
    SourcesHarness h;
    h.sources["tv1"] = {source("s2", "", "tv-one.ph", epg::SOURCE_STATE_PROPOSED, epg::SOURCE_USE_PILOT)};
    SourcesScreen* screen = h.show(QStringLiteral("tv1"));
    QVERIFY(spinUntil([&] { return paneOf(screen) && sourceCards(paneOf(screen)).size() == 1; }));
    SourceCard* card = sourceCards(paneOf(screen)).first();
    // Not yet approved: the use alone does not count as an approval.
    QCOMPARE(cardButton(card, "approvePilot")->label(), QStringLiteral("Approve for pilot"));
    QVERIFY(cardButton(card, "approvePilot")->isEnabled());
    // Making a source primary does not wait for approval: the button is there and enabled on a
    // proposed one.
    QVERIFY(cardButton(card, "makePrimary")->isEnabled());
    QCOMPARE(named<VeltrumLabel>(card, QStringLiteral("title"))->text(), QStringLiteral("xmltv / tv-one.ph"));
}

// Goes from the confidence badge to the switch for dismissed proposals and then to accepting one.
void TestSourcesScreen::proposalsAcceptAndShowDismissed()
{
    SourcesHarness h;
    // The harness leaves p2 out until dismissed proposals are asked for, so one card is expected
    // at first.
    h.proposals["tv1"] = {proposal("p1", 0.696), proposal("p2", 0.9, true)};
    SourcesScreen* screen = h.show(QStringLiteral("tv1"));
    QVERIFY(spinUntil([&] { return paneOf(screen) && paneOf(screen)->findChildren<ProposalCard*>().size() == 1; }));
    ChannelSources* pane = paneOf(screen);
    ProposalCard* card = pane->findChildren<ProposalCard*>().first();
    // The percentage is rounded, the tone judged on the unrounded value.
    auto confidence = named<VeltrumBadge>(card, QStringLiteral("confidence"));
    QVERIFY(confidence);
    // 0.696 is 69.6 percent and reads as 70%, yet it gets the warning tone because it is below
    // 0.7. Exactly 0.7 is already a success.
    QCOMPARE(sources::confidenceText(0.696), QStringLiteral("70% confident"));
    QCOMPARE(sources::confidenceTone(0.696), VeltrumTone::warning);
    QCOMPARE(sources::confidenceTone(0.7), VeltrumTone::success);

    // Dismissed proposals come with the switch, without buttons.
    QTest::mouseClick(named<VeltrumSwitch>(pane, QStringLiteral("showDismissed")), Qt::LeftButton);
    QVERIFY(spinUntil([&] { return pane->findChildren<ProposalCard*>().size() == 2; }));
    // The last call is the one the switch caused; its second argument, true, asks for dismissed
    // proposals too.
    QCOMPARE(h.api()->named(QStringLiteral("listProposals")).back()->args, (QVariantList{"tv1", true}));
    // A proposal card's object name is the proposal's id, so a given card can be found directly.
    ProposalCard* dismissed = named<ProposalCard>(pane, QStringLiteral("p2"));
    QVERIFY(dismissed && !cardButton(dismissed, "accept") && !cardButton(dismissed, "dismiss"));

    // Finds p1 by its id instead of using `card`, which dates from before the list was loaded
    // again.
    QTest::mouseClick(cardButton(named<ProposalCard>(pane, QStringLiteral("p1")), "accept"), Qt::LeftButton);
    QVERIFY(spinUntil([&] { return h.api()->next(QStringLiteral("acceptProposal")) != nullptr; }));
    // Accepting sends the id alone, with no version as in approve.
    QCOMPARE(h.api()->next(QStringLiteral("acceptProposal"))->args, QVariantList{"p1"});
    h.api()
        ->next(QStringLiteral("acceptProposal"))
        ->resolve(source("s9", "guides.example", "tv-one.ph", epg::SOURCE_STATE_PROPOSED));
    // The info text is set only once the answer has been handled, so waiting for it covers the
    // whole action.
    QVERIFY(spinUntil([&] { return pane->info().has_value(); }));
    QCOMPARE(*pane->info(), QStringLiteral("Added as a candidate source. Approve it to use it."));
}

// An aborted status means that the source changed since it was loaded. The user is offered a
// reload instead of a plain error.
void TestSourcesScreen::conflictOffersReload()
{
    SourcesHarness h;
    h.sources["tv1"] = {source("s1", "guides.example", "tv1", epg::SOURCE_STATE_PROPOSED)};
    SourcesScreen* screen = h.show(QStringLiteral("tv1"));
    QVERIFY(spinUntil([&] { return paneOf(screen) && sourceCards(paneOf(screen)).size() == 1; }));
    ChannelSources* pane = paneOf(screen);
    QTest::mouseClick(cardButton(sourceCards(pane).first(), "makePrimary"), Qt::LeftButton);
    QVERIFY(spinUntil([&] { return h.api()->next(QStringLiteral("setPrimary")) != nullptr; }));
    h.api()
        ->next(QStringLiteral("setPrimary"))
        ->fail(StatusCode::aborted, QStringLiteral("This source was changed by someone else."));
    QVERIFY(spinUntil([&] { return topOverlay(h.window.get()) != nullptr; }));
    // Taken with the dialog already open, so the extra call counted below is the one that Reload
    // makes.
    const int asked = h.api()->count(QStringLiteral("listSources"));
    QVERIFY(chooseInOverlay(h.window.get(), QStringLiteral("Reload")));
    QVERIFY(spinUntil([&] { return h.api()->count(QStringLiteral("listSources")) == asked + 1; }));
    // The action has to end after a conflict too, or the source would stay marked as running.
    QVERIFY(spinUntil([&] { return !pane->runningId(); }));
    // Nothing was changed by the action, so no success message may appear.
    QVERIFY(!pane->info());
}

// Checks two kinds of late answer after a change of channel: lists asked for the channel left
// behind, and a probe whose sheet has been closed.
void TestSourcesScreen::switchingChannelsNeverShowsTheOldAnswer()
{
    SourcesHarness h;
    h.sources["tv1"] = {source("s1", "guides.example", "tv1", epg::SOURCE_STATE_APPROVED)};
    // Starting on tv2 with its lists answered gives the store a finished load before the slow one
    // begins.
    SourcesScreen* screen = h.show(QStringLiteral("tv2"));
    QVERIFY(spinUntil([&] { return paneOf(screen) && shown(paneOf(screen), "noSources"); }));

    // tv1's lists are slow; the user moves on to tv2 before they come.
    h.holdLists = true;
    QTest::mouseClick(screen->findChild<ChannelListPane*>(u"channelPane"_qs)->rows().at(0), Qt::LeftButton);
    QVERIFY(spinUntil([&] { return paneOf(screen)->channelId() == QStringLiteral("tv1"); }));
    QVERIFY(spinUntil([&] { return h.api()->next(QStringLiteral("listSources")) != nullptr; }));
    // Both calls are kept now, because after the next switch a lookup by name could return tv2's
    // calls instead.
    auto slowSources = h.api()->next(QStringLiteral("listSources"));
    auto slowProposals = h.api()->next(QStringLiteral("listProposals"));

    QTest::mouseClick(screen->findChild<ChannelListPane*>(u"channelPane"_qs)->rows().at(1), Qt::LeftButton);
    // holdLists is still on, so tv2's own lists have not been answered again when the checks below
    // run.
    ChannelSources* pane = paneOf(screen);
    QCOMPARE(pane->channelId(), QStringLiteral("tv2"));
    // The store had loaded before: tv2's empty lists read as such at once.
    QVERIFY(shown(pane, "noSources") && shown(pane, "noProposals"));
    // One late answer succeeds and the other fails, as either could leak: the first as tv1's card,
    // the second as an error banner.
    slowSources->resolve(h.sources["tv1"]);
    slowProposals->fail(StatusCode::unavailable, QStringLiteral("Cannot reach the server (UNAVAILABLE)."));
    // Something that must not happen cannot be waited for, so the event loop runs for a short
    // while before the checks.
    QTest::qWait(50);
    QVERIFY(sourceCards(pane).isEmpty());
    QVERIFY(!shown(pane, "errorBanner"));

    // A probe left running in a closed sheet never fills in the sheet opened for the next channel.
    h.holdLists = false;
    // Uses the pane that now shows tv2, so the first sheet and its probe belong to that channel.
    QTest::mouseClick(named<VeltrumButton>(pane, QStringLiteral("addSource")), Qt::LeftButton);
    QVERIFY(spinUntil([&] { return h.openSheet() != nullptr; }));
    named<VeltrumTextField>(h.openSheet(), QStringLiteral("feedAddress"))
        ->setText(QStringLiteral("https://feeds.example/a.xml"));
    h.openSheet()->probe();
    // Confirms that the probe is still running, otherwise closing the sheet would prove nothing.
    QVERIFY(h.store()->probing());
    QTest::keyClick(topOverlay(h.window.get()), Qt::Key_Escape);
    QVERIFY(spinUntil([&] { return !topOverlay(h.window.get()); }));
    QTest::mouseClick(screen->findChild<ChannelListPane*>(u"channelPane"_qs)->rows().at(0), Qt::LeftButton);
    QVERIFY(spinUntil([&] { return paneOf(screen)->channelId() == QStringLiteral("tv1"); }));
    // The change of channel has dropped the probe from the store, although the server has not
    // answered it yet.
    QVERIFY(!h.store()->probing());
    QTest::mouseClick(named<VeltrumButton>(paneOf(screen), QStringLiteral("addSource")), Qt::LeftButton);
    QVERIFY(spinUntil([&] { return h.openSheet() != nullptr; }));
    // It contains a channel, so the table would appear if this answer were taken.
    epg::ProbeFeedResponse late;
    late.add_channels()->set_feed_channel_id("tv2");
    // No probe was started in the second sheet, so this is still the call from the closed one.
    h.api()->next(QStringLiteral("probeFeed"))->resolve(late);
    // The store must hold no result and stay idle, and the open sheet must look untouched: no
    // table and no busy button.
    QVERIFY(!h.store()->probeResult() && !h.store()->probing());
    QVERIFY(!named<QWidget>(h.openSheet(), QStringLiteral("probedChannels"))->isVisibleTo(h.openSheet()));
    QVERIFY(!named<VeltrumButton>(h.openSheet(), QStringLiteral("probe"))->isBusy());
}

// A viewer sees the same sources and proposals as an editor, but no action that would change them.
void TestSourcesScreen::readOnlyUser()
{
    SourcesHarness h({console::ROLE_VIEWER});
    // A proposed source and an open proposal would both offer buttons to a scheduler, so their
    // absence here is due to the role.
    h.sources["tv1"] = {source("s1", "guides.example", "tv1", epg::SOURCE_STATE_PROPOSED)};
    h.proposals["tv1"] = {proposal("p1", 0.8)};
    SourcesScreen* screen = h.show(QStringLiteral("tv1"));
    QVERIFY(spinUntil([&] { return paneOf(screen) && sourceCards(paneOf(screen)).size() == 1; }));
    ChannelSources* pane = paneOf(screen);
    // The buttons are left out rather than disabled, and a note says that the view is read-only.
    QVERIFY(!named<VeltrumButton>(pane, QStringLiteral("addSource")));
    QVERIFY(pane->findChildren<SourceCard*>().first()->findChildren<VeltrumButton*>().isEmpty());
    QVERIFY(pane->findChildren<ProposalCard*>().first()->findChildren<VeltrumButton*>().isEmpty());
    QVERIFY(pane->findChild<ReadOnlyNote*>());

    // Reading stays open: the switch and scouting.
    QTest::mouseClick(named<VeltrumSwitch>(pane, QStringLiteral("showDismissed")), Qt::LeftButton);
    // The store's flag shows that the switch works for this role too, without needing a dismissed
    // proposal in the fixture.
    QVERIFY(spinUntil([&] { return h.store()->includeDismissed(); }));
    // The scout screen takes the channel list as it opens; the channel stays chosen.
    Navigation* navigation = h.app->context().navigation;
    QTest::mouseClick(named<VeltrumButton>(pane, QStringLiteral("scout")), Qt::LeftButton);
    QCOMPARE(navigation->section(), Section::scout);
    // The scout section opens for the channel being viewed, so the user does not have to choose it
    // again.
    QCOMPARE(navigation->channelId(), QStringLiteral("tv1"));
}

QTEST_MAIN(TestSourcesScreen)
#include "test_sources_screen.moc"
