// The scout screen's frame, its new-run tab and its catalogue tab over stores fed by the
// fake API.

#include "kit/veltrum_badge.h"
#include "kit/veltrum_button.h"
#include "kit/veltrum_nav_bar.h"
#include "kit/veltrum_switch.h"
#include "kit/veltrum_table.h"
#include "kit/veltrum_text_field.h"
#include "ui/scout/catalog_tab.h"
#include "ui/scout/new_run_tab.h"
#include "ui/scout/results_tab.h"
#include "ui/widgets/confirm_bar.h"
#include "ui/scout/scout_fixture.h"

// Each test builds its own fixture and drives the screen with mouse clicks, then checks both
// sides: what the widgets show and which calls, with which arguments, reached the fake API. Calls
// that change something, such as startScout or addCatalogFeed, are unknown to the fixture's
// responder, so they stay pending and the busy state can be checked before the test answers.
class TestScoutScreen : public QObject {
    Q_OBJECT

private slots:
    void handOverTicksTheChannels()
    {
        ScoutFixture f;
        f.open(true, QStringList{"ch1", "ch3", "ch4"});
        auto* tab = f.screen->tabAs<NewRunTab>();
        QVERIFY(tab);
        QCOMPARE(f.screen->tab(), ScoutTab::newRun);
        // A hand-over changes the scope as well as the ticks; without one the scope is noSource,
        // as the second fixture below shows.
        QCOMPARE(tab->scope(), ScoutScope::selected);
        QCOMPARE(tab->findChild<VeltrumTable*>(u"table"_qs)->selected(), (QStringList{"ch1", "ch3", "ch4"}));
        QCOMPARE(tab->findChild<VeltrumSegmented*>(u"scope"_qs)->value().toInt(), int(ScoutScope::selected));
        QVERIFY(!f.navigation.scoutChannelIds());  // taken once

        // The ticks outlive a visit to another tab.
        clickSegment(f.tabs(), int(ScoutTab::catalog));
        QVERIFY(f.screen->tabAs<CatalogTab>());
        clickSegment(f.tabs(), int(ScoutTab::newRun));
        // The tab is asked for again after the switch and not kept from before, so the check holds
        // whether or not the screen rebuilds it.
        QCOMPARE(f.screen->tabAs<NewRunTab>()->ticked().size(), 3);

        // The same screen opened without a hand-over, to show what the hand-over changed.
        ScoutFixture direct;
        direct.open();
        auto* fresh = direct.screen->tabAs<NewRunTab>();
        QCOMPARE(fresh->scope(), ScoutScope::noSource);
        QVERIFY(fresh->ticked().isEmpty());
        QCOMPARE(fresh->findChild<VeltrumLabel*>(u"scopeCaption"_qs)->text(),
                 QStringLiteral("Every channel that has no approved source."));
        QCOMPARE(direct.part<VeltrumNavBar>(u"navBar"_qs)->subtitleLabel()->text(),
                 QStringLiteral("Find schedule sources for channels"));
        QVERIFY(!direct.shows(direct.part<VeltrumBadge>(u"running"_qs)));
    }

    // One row per input. The ticked channels are also the hand-over, the scope is the ScoutScope
    // value as a number, and sent is the hours argument expected in the call, which matters only
    // in rows without an error.
    void startChecksItsInputs_data()
    {
        QTest::addColumn<QString>("hours");
        QTest::addColumn<QStringList>("ticked");
        QTest::addColumn<int>("scope");
        QTest::addColumn<QString>("error");  // empty: the run starts
        QTest::addColumn<double>("sent");
        // A comma is accepted as the decimal sign, so "12,5" is sent as 12.5.
        QTest::newRow("comma decimal") << "12,5" << QStringList{"ch2"} << int(ScoutScope::selected) << QString()
                                       << 12.5;
        // 48 is the upper limit and still allowed, and the spaces around it are ignored. The next
        // row does the same for the lower limit, 0.
        QTest::newRow("both ends allowed") << " 48 " << QStringList{} << int(ScoutScope::noSource) << QString() << 48.0;
        QTest::newRow("zero") << "0" << QStringList{} << int(ScoutScope::noSource) << QString() << 0.0;
        const QString hoursError = QStringLiteral("Minimum hours is a number from 0 to 48.");
        QTest::newRow("above 48") << "49" << QStringList{} << int(ScoutScope::noSource) << hoursError << 0.0;
        QTest::newRow("below 0") << "-1" << QStringList{} << int(ScoutScope::noSource) << hoursError << 0.0;
        QTest::newRow("not a number") << "a day" << QStringList{} << int(ScoutScope::noSource) << hoursError << 0.0;
        // An empty field is an error and does not count as 0.
        QTest::newRow("empty") << "" << QStringList{} << int(ScoutScope::noSource) << hoursError << 0.0;
        // The hours are valid here, so the message can only be about the missing ticks.
        QTest::newRow("selected, none ticked") << "24" << QStringList{} << int(ScoutScope::selected)
                                               << QStringLiteral("Select at least one channel in the list.") << 0.0;
    }
    void startChecksItsInputs()
    {
        QFETCH(QString, hours);
        QFETCH(QStringList, ticked);
        QFETCH(int, scope);
        QFETCH(QString, error);
        QFETCH(double, sent);
        ScoutFixture f;
        // The ticks are made through the hand-over, which also sets the scope to selected. An
        // empty list is turned into no hand-over at all, so the tab starts with noSource.
        f.open(true, ticked.isEmpty() ? std::nullopt : std::optional(ticked));
        auto* tab = f.screen->tabAs<NewRunTab>();
        // Clicks only if the scope is not right yet, which happens in the row with scope selected
        // and no ticks. The segment positions are written out: selected is 0 and noSource is 1.
        if (int(tab->scope()) != scope)
            clickSegment(tab->findChild<VeltrumSegmented*>(u"scope"_qs), scope == int(ScoutScope::selected) ? 0 : 1);
        tab->findChild<VeltrumTextField*>(u"hours"_qs)->setText(hours);
        // The web switch starts off, so this one click turns it on; the call is later expected to
        // carry true.
        QTest::mouseClick(tab->findChild<VeltrumSwitch*>(u"web"_qs), Qt::LeftButton);
        QVERIFY(tab->findChild<VeltrumLabel*>(u"webCaption"_qs)
                    ->text()
                    .startsWith(QStringLiteral("After the free feed catalogue")));
        QTest::mouseClick(tab->findChild<VeltrumButton*>(u"start"_qs), Qt::LeftButton);
        if (!error.isEmpty()) {
            QVERIFY(f.shows(tab->findChild<VeltrumBanner*>(u"startError"_qs)));
            QCOMPARE(bannerText(tab->findChild<VeltrumBanner*>(u"startError"_qs)), error);
            // A rejected input must not reach the server. Returning here keeps the rest of the
            // test for the rows that start a run.
            QCOMPARE(f.api.count("startScout"), 0);
            return;
        }
        auto call = f.api.next("startScout");
        QVERIFY(call);
        // With scope noSource the call carries an empty list and not the channels themselves. For
        // the selected scope it carries the ticked ids.
        QCOMPARE(call->args.at(0).toStringList(), scope == int(ScoutScope::noSource) ? QStringList{} : ticked);
        QCOMPARE(call->args.at(1).toBool(), true);
        QCOMPARE(call->args.at(2).toDouble(), sent);
        QVERIFY(tab->findChild<VeltrumButton*>(u"start"_qs)->isBusy());
        // The run has to be in f.runs before the call is resolved, so that a reload after the
        // start finds it in the list and does not make it vanish.
        const epg::ScoutRun run = makeRun("run-9", epg::SCOUT_RUN_STATE_RUNNING, 0, 3);
        f.runs = {run};
        call->resolve(run);
        // Started: the results of the new run, which is running.
        QVERIFY(turnUntil([&] { return f.screen->tab() == ScoutTab::results; }));
        QVERIFY(f.screen->tabAs<ResultsTab>());
        QCOMPARE(f.part<VeltrumNavBar>(u"navBar"_qs)->subtitleLabel()->text(),
                 QStringLiteral("Running: 0 of 3 channels"));
        QVERIFY(f.shows(f.part<VeltrumBadge>(u"running"_qs)));
    }

    // The server allows one run at a time, so the tab blocks the start button beforehand and opens
    // up again by itself once a reload shows that the run has ended.
    void aRunningRunBlocksANewOne()
    {
        ScoutFixture f;
        f.runs = {makeRun("run-1", epg::SCOUT_RUN_STATE_RUNNING, 2, 5)};
        f.open();
        auto* tab = f.screen->tabAs<NewRunTab>();
        QVERIFY(!tab->findChild<VeltrumButton*>(u"start"_qs)->isEnabled());
        QVERIFY(f.shows(tab->findChild<VeltrumBanner*>(u"running"_qs)));
        QCOMPARE(bannerText(tab->findChild<VeltrumBanner*>(u"running"_qs)),
                 QStringLiteral("A run is already going (2 of 5). Only one run at a time."));
        QCOMPARE(f.part<VeltrumNavBar>(u"navBar"_qs)->subtitleLabel()->text(),
                 QStringLiteral("Running: 2 of 5 channels"));

        // The change stream reloads the runs quietly; the counts follow, then the run ends.
        f.runs = {makeRun("run-1", epg::SCOUT_RUN_STATE_RUNNING, 4, 5)};
        // run() waits for the reload to finish, so the texts can be compared at once without
        // turnUntil.
        run(f.store.reloadRuns(true));
        QCOMPARE(bannerText(tab->findChild<VeltrumBanner*>(u"running"_qs)),
                 QStringLiteral("A run is already going (4 of 5). Only one run at a time."));
        // 5 of 5 alone would not free the button in this test's terms; the state is what changes
        // to done here as well, so the badge and the banner go too.
        f.runs = {makeRun("run-1", epg::SCOUT_RUN_STATE_DONE, 5, 5)};
        run(f.store.reloadRuns(true));
        QVERIFY(!f.shows(tab->findChild<VeltrumBanner*>(u"running"_qs)));
        QVERIFY(tab->findChild<VeltrumButton*>(u"start"_qs)->isEnabled());
        QVERIFY(!f.shows(f.part<VeltrumBadge>(u"running"_qs)));
    }

    // A server that does not know the scout calls gets one lasting warning in place of an error,
    // and the controls that would call it are disabled.
    void serverWithoutScouting()
    {
        ScoutFixture f;
        f.unavailable = true;
        f.open();
        QVERIFY(f.shows(f.part<VeltrumBanner>(u"unavailable"_qs)));
        QCOMPARE(bannerText(f.part<VeltrumBanner>(u"unavailable"_qs)),
                 QStringLiteral("Scouting is not available on this server yet. Update tavrel-epg to a version that "
                                "has the scout service."));
        // The unimplemented answer goes to the warning only; showing it as an error too would tell
        // the user the same thing twice.
        QVERIFY(!f.shows(f.part<VeltrumBanner>(u"error"_qs)));
        QVERIFY(!f.screen->tabAs<NewRunTab>()->findChild<VeltrumButton*>(u"start"_qs)->isEnabled());
        clickSegment(f.tabs(), int(ScoutTab::catalog));
        auto* catalog = f.screen->tabAs<CatalogTab>();
        QVERIFY(!catalog->findChild<VeltrumButton*>(u"add"_qs)->isEnabled());
        // The catalogue fails in the same way and stays quiet about it as well, because the
        // screen's warning already covers it.
        QVERIFY(!f.shows(catalog->findChild<VeltrumBanner*>(u"catalogError"_qs)));
        QVERIFY(catalog->findChild<VeltrumTable*>(u"table"_qs)->displayKeys().isEmpty());

        // Until a list succeeds, the warning stands in for any later error.
        f.unavailable = false;
        // With no responder at all, the calls made by the refresh stay pending, so the test can
        // fail the run list with a code of its own choice.
        f.api.responder = {};
        // The result also shows that the open screen has a refresh command registered.
        QVERIFY(f.commands.run(Cmd::refresh));
        // StatusCode::unavailable means an unreachable server, unlike the fixture's unavailable
        // flag, which answers unimplemented. The error is stored, yet the first warning stays
        // because no list has succeeded so far.
        f.api.next("listScoutRuns")->fail(StatusCode::unavailable, QStringLiteral("The server cannot be reached."));
        QVERIFY(turnUntil([&] { return f.store.error().has_value(); }));
        QVERIFY(f.shows(f.part<VeltrumBanner>(u"unavailable"_qs)));
        QVERIFY(!f.shows(f.part<VeltrumBanner>(u"error"_qs)));
    }

    // Rows with a message are rejected before a call is made; rows without one give the site
    // expected in the call. The bad addresses have a valid rank and the bad ranks a valid address,
    // so each row has one possible reason.
    void addingAFeedChecksItsAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("rank");
        QTest::addColumn<QString>("message");  // empty: sent
        QTest::addColumn<QString>("sentSite");
        const QString addressMessage = QStringLiteral("Enter the feed address, starting with http:// or https://.");
        const QString rankMessage = QStringLiteral("Rank is a whole number, lower is preferred.");
        QTest::newRow("ftp") << "ftp://feeds.example.ph/epg.xml"
                             << ""
                             << "50" << addressMessage << "";
        // The scheme is right but the host is missing, so checking only how the address starts
        // would let this row through.
        QTest::newRow("no host") << "https:///epg.xml"
                                 << ""
                                 << "50" << addressMessage << "";
        QTest::newRow("not an address") << "feeds.example.ph"
                                        << ""
                                        << "50" << addressMessage << "";
        QTest::newRow("negative rank") << "https://feeds.example.ph/a.xml"
                                       << ""
                                       << "-1" << rankMessage << "";
        QTest::newRow("fractional rank") << "https://feeds.example.ph/a.xml"
                                         << ""
                                         << "1.5" << rankMessage << "";
        // A site of only spaces counts as empty, and the host of the address takes its place. The
        // spaces around the address are dropped too.
        QTest::newRow("no site: the host") << " https://feeds.example.ph/a.xml "
                                           << "  "
                                           << "5" << QString() << "feeds.example.ph";
        // A given site is trimmed and kept instead of the host x.example.ph; rank 0 and plain http
        // are both allowed.
        QTest::newRow("a site of its own") << "http://x.example.ph/b.xml"
                                           << " Kapamilya "
                                           << "0" << QString() << "Kapamilya";
    }
    void addingAFeedChecksItsAddress()
    {
        QFETCH(QString, address);
        QFETCH(QString, site);
        QFETCH(QString, rank);
        QFETCH(QString, message);
        QFETCH(QString, sentSite);
        ScoutFixture f;
        f.open();
        clickSegment(f.tabs(), int(ScoutTab::catalog));
        auto* tab = f.screen->tabAs<CatalogTab>();
        // 50 is the rank the field starts with.
        QCOMPARE(tab->findChild<VeltrumTextField*>(u"rank"_qs)->text(), QStringLiteral("50"));
        tab->findChild<VeltrumTextField*>(u"address"_qs)->setText(address);
        tab->findChild<VeltrumTextField*>(u"site"_qs)->setText(site);
        // Spaces on both sides, so the call below also shows that the region is trimmed.
        tab->findChild<VeltrumTextField*>(u"region"_qs)->setText(QStringLiteral(" Luzon "));
        tab->findChild<VeltrumTextField*>(u"rank"_qs)->setText(rank);
        QTest::mouseClick(tab->findChild<VeltrumButton*>(u"add"_qs), Qt::LeftButton);
        if (!message.isEmpty()) {
            QVERIFY(f.shows(tab->findChild<VeltrumBanner*>(u"message"_qs)));
            QCOMPARE(bannerText(tab->findChild<VeltrumBanner*>(u"message"_qs)), message);
            QCOMPARE(f.api.count("addCatalogFeed"), 0);
            return;
        }
        auto call = f.api.next("addCatalogFeed");
        QVERIFY(call);
        // The arguments are the address, site, region and rank in that order, with the rank as a
        // number and not as the text from the field.
        QCOMPARE(call->args, (QVariantList{address.trimmed(), sentSite, QStringLiteral("Luzon"), rank.toInt()}));
        QVERIFY(tab->findChild<VeltrumButton*>(u"add"_qs)->isBusy());
        // Put in the list before the answer, because the table is filled from the catalogue as the
        // server lists it.
        f.catalog = {makeFeed("f1", qPrintable(sentSite), rank.toInt())};
        call->resolve(f.catalog.first());
        QVERIFY(turnUntil([&] { return !tab->busy(); }));
        QCOMPARE(tab->findChild<VeltrumTable*>(u"table"_qs)->displayKeys(), QStringList{"f1"});
        // The address and site are emptied after a success, while the rank is kept.
        QCOMPARE(tab->findChild<VeltrumTextField*>(u"address"_qs)->text(), QString());
        QCOMPARE(tab->findChild<VeltrumTextField*>(u"site"_qs)->text(), QString());
        QCOMPARE(tab->findChild<VeltrumTextField*>(u"rank"_qs)->text(), rank);  // kept for the next feed
        QVERIFY(!f.shows(tab->findChild<VeltrumBanner*>(u"message"_qs)));
    }

    // Goes through the removal: nothing selected, a selected feed, the question, the call and the
    // list without the feed. No call may be sent until the question is confirmed.
    void removingAFeedAsksFirst()
    {
        ScoutFixture f;
        // f2 comes second here but has rank 5 against 10, so the order in the table can only come
        // from the ranks.
        f.catalog = {makeFeed("f1", "Kapamilya", 10), makeFeed("f2", "", 5, "feed answered 404")};
        f.open();
        clickSegment(f.tabs(), int(ScoutTab::catalog));
        auto* tab = f.screen->tabAs<CatalogTab>();
        QCOMPARE(tab->findChild<VeltrumTable*>(u"table"_qs)->displayKeys(),
                 (QStringList{"f2", "f1"}));  // lower rank first
        QVERIFY(!tab->findChild<VeltrumButton*>(u"remove"_qs)->isEnabled());
        // The row is looked up by key, so the click lands on f2 whatever the order is.
        const int row = int(tab->findChild<VeltrumTable*>(u"table"_qs)->displayKeys().indexOf(QStringLiteral("f2")));
        // The click goes to the viewport because row rectangles are relative to it and not to the
        // whole table with its header.
        QTest::mouseClick(tab->findChild<VeltrumTable*>(u"table"_qs)->viewport(), Qt::LeftButton, {},
                          tab->findChild<VeltrumTable*>(u"table"_qs)->rowRect(row).center());
        QTest::mouseClick(tab->findChild<VeltrumButton*>(u"remove"_qs), Qt::LeftButton);
        QVERIFY(f.shows(tab->findChild<ConfirmBar*>(u"confirm"_qs)));
        QCOMPARE(bannerText(tab->findChild<ConfirmBar*>(u"confirm"_qs)->banner()),
                 QStringLiteral(
                     "Remove https://feeds.example.ph/epg.xml from the catalogue? Proposals it already made stay."));
        QCOMPARE(f.api.count("removeCatalogFeed"), 0);
        QTest::mouseClick(tab->findChild<ConfirmBar*>(u"confirm"_qs)->actionButton(), Qt::LeftButton);
        auto call = f.api.next("removeCatalogFeed");
        QVERIFY(call);
        // 3 is the version makeFeed() gives each feed. It goes along with the id, so the server
        // can refuse the removal of a feed that has changed since it was listed.
        QCOMPARE(call->args, (QVariantList{QStringLiteral("f2"), qint64(3)}));
        f.catalog = {makeFeed("f1", "Kapamilya", 10)};
        call->resolve();
        QVERIFY(turnUntil([&] { return !tab->busy(); }));
        QVERIFY(!f.shows(tab->findChild<ConfirmBar*>(u"confirm"_qs)));
        // The selection must not outlive its feed, or the remove button would still act on f2.
        QVERIFY(!tab->selectedFeed());
        QCOMPARE(tab->findChild<VeltrumTable*>(u"table"_qs)->displayKeys(), QStringList{"f1"});
    }

    // The server's refusals: of a start and an added feed in the tab's own banner, of a
    // removal as a conflict that offers to reload the catalogue.
    void refusalsShowInTheTabs()
    {
        ScoutFixture f;
        f.catalog = {makeFeed("f1", "Kapamilya", 10)};
        f.open();
        auto* newRun = f.screen->tabAs<NewRunTab>();
        // The scope has to be noSource, as no channel is ticked and the start would otherwise stop
        // at its own check and never be sent.
        if (newRun->scope() != ScoutScope::noSource)
            clickSegment(newRun->findChild<VeltrumSegmented*>(u"scope"_qs), 1);
        newRun->findChild<VeltrumTextField*>(u"hours"_qs)->setText(QStringLiteral("24"));
        QTest::mouseClick(newRun->findChild<VeltrumButton*>(u"start"_qs), Qt::LeftButton);
        f.api.next("startScout")->fail(StatusCode::failedPrecondition, QStringLiteral("A run is already going."));
        QVERIFY(turnUntil([&] { return !newRun->findChild<VeltrumButton*>(u"start"_qs)->isBusy(); }));
        QCOMPARE(bannerText(newRun->findChild<VeltrumBanner*>(u"startError"_qs)),
                 QStringLiteral("A run is already going."));
        // The text of this refusal is shown next to the form it concerns, so no dialog opens over
        // it.
        QVERIFY(f.dialogTexts().isEmpty());
        // A failed start leaves the user on the form instead of moving on to the results.
        QCOMPARE(f.screen->tab(), ScoutTab::newRun);

        clickSegment(f.tabs(), int(ScoutTab::catalog));
        auto* catalog = f.screen->tabAs<CatalogTab>();
        const QString address = QStringLiteral("https://feeds.example.ph/epg.xml");
        catalog->findChild<VeltrumTextField*>(u"address"_qs)->setText(address);
        QTest::mouseClick(catalog->findChild<VeltrumButton*>(u"add"_qs), Qt::LeftButton);
        f.api.next("addCatalogFeed")
            ->fail(StatusCode::alreadyExists, QStringLiteral("This feed is already in the catalogue."));
        QVERIFY(turnUntil([&] { return !catalog->busy(); }));
        QCOMPARE(bannerText(catalog->findChild<VeltrumBanner*>(u"message"_qs)),
                 QStringLiteral("This feed is already in the catalogue."));
        QCOMPARE(catalog->findChild<VeltrumTextField*>(u"address"_qs)->text(), address);  // kept for another try
        QVERIFY(f.dialogTexts().isEmpty());

        auto* table = catalog->findChild<VeltrumTable*>(u"table"_qs);
        // The catalogue holds a single feed, so row 0 is f1.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->rowRect(0).center());
        QTest::mouseClick(catalog->findChild<VeltrumButton*>(u"remove"_qs), Qt::LeftButton);
        QTest::mouseClick(catalog->findChild<ConfirmBar*>(u"confirm"_qs)->actionButton(), Qt::LeftButton);
        // Counted before the refusal, so that exactly one further listCatalog call can be put down
        // to the Reload button.
        const int asked = f.api.count("listCatalog");
        f.api.next("removeCatalogFeed")
            ->fail(StatusCode::aborted, QStringLiteral("This feed was changed by someone else."));
        QVERIFY(turnUntil([&] { return f.dialogTexts().contains(QStringLiteral("Changed by someone else")); }));
        QVERIFY(catalog->busy());  // until the dialog closes
        QVERIFY(f.choose(QStringLiteral("Reload")));
        // Both conditions are needed: the call is counted when it is sent, while busy ends only
        // when the work is finished.
        QVERIFY(turnUntil([&] { return f.api.count("listCatalog") == asked + 1 && !catalog->busy(); }));
        QVERIFY(!f.shows(catalog->findChild<ConfirmBar*>(u"confirm"_qs)));
    }

    // A user without the right to change anything gets no controls at all: the lookups return
    // null, so the buttons and fields are not built, as opposed to being disabled.
    void readOnlyUserOnlyLooks()
    {
        ScoutFixture f;
        f.catalog = {makeFeed("f1", "Kapamilya", 10)};
        f.open(false);
        // Looked up as a plain QWidget, so only the object name matters and not the kind of
        // widget.
        QVERIFY(f.shows(f.part<QWidget>(u"readOnly"_qs)));
        QVERIFY(!f.screen->tabAs<NewRunTab>()->findChild<VeltrumButton*>(u"start"_qs));
        clickSegment(f.tabs(), int(ScoutTab::catalog));
        auto* tab = f.screen->tabAs<CatalogTab>();
        QVERIFY(!tab->findChild<VeltrumTextField*>(u"address"_qs));
        QVERIFY(!tab->findChild<VeltrumButton*>(u"remove"_qs));
        // Reading still works: the catalogue is loaded and listed as for other users.
        QCOMPARE(tab->findChild<VeltrumTable*>(u"table"_qs)->displayKeys(), QStringList{"f1"});
    }
};

QTEST_MAIN(TestScoutScreen)
#include "test_scout_screen.moc"
