// The channels screen and its side panes over a store fed by the fake API.

#include <QAccessible>
#include <QApplication>
#include <QTimeZone>
#include <QTest>

#include "kit/veltrum_banner.h"
#include "kit/veltrum_button.h"
#include "kit/veltrum_empty.h"
#include "kit/veltrum_label.h"
#include "kit/veltrum_line_edit.h"
#include "kit/veltrum_nav_bar.h"
#include "kit/veltrum_search_field.h"
#include "kit/veltrum_segmented.h"
#include "kit/veltrum_table.h"
#include "kit/veltrum_theme.h"
#include "state/app_commands.h"
#include "state/navigation.h"
#include "ui/channels/channel_columns.h"
#include "ui/channels/channels_screen.h"
#include "ui/channels/detail.h"
#include "ui/channels/multi.h"
#include "ui/widgets/banner_box.h"
#include "ui/widgets/confirm_bar.h"
#include "ui/widgets/fact_row.h"
#include "ui/widgets/read_only_note.h"
#include "ui/widgets/refresh_button.h"
#include "ui/channels/channel_fixtures.h"
#include "util/int64.h"

// Drives the channels screen and its side panes by mouse and keyboard, then compares the widgets
// with the store, the navigation and the calls made to the fake API. Screen holds those parts
// together and finds widgets by type and object name. Its fixture answers listChannels alone, so a
// setMode or fetchNow call waits until the test takes it with api.next and resolves or fails it;
// that is how busy states can be seen. Changing fixture.channels and loading again plays a change
// made on the server. The metatype lets a ChannelFilter be a column of test data.
Q_DECLARE_METATYPE(ChannelFilter)

namespace {
// Takes the first label inside the banner, which holds its message; a banner without a label would
// crash here.
QString bannerText(VeltrumBanner* banner)
{
    return banner->findChild<VeltrumLabel*>()->text();
}

// Handed to the screen as its clock and to the columns as the current time, so that ages such as
// "3 h ago" can be compared exactly.
const QDateTime fixedNow = QDateTime(QDate(2026, 11, 18), QTime(6, 0), Qt::UTC);

// The tests count on these figures. Pending revisions add up to 2 + 3 = 5; ch2 with 10 h and news
// with 23.9 h are under 24 h and so stale, while ch3 with exactly 24 h is not; ch2 is the one
// without a source and the one with an error.
QList<epg::ChannelHealth> fourChannels()
{
    return makeChannels({
        {"ch1", "Alpha", epg::CHANNEL_MODE_REVIEW, epg::SOURCE_STATE_APPROVED, 30, 2},
        {"ch2", "Bravo", epg::CHANNEL_MODE_AUTO, epg::SOURCE_STATE_NONE, 10, 0, "timeout"},
        {"ch3", "", epg::CHANNEL_MODE_MANUAL, epg::SOURCE_STATE_HAND, 24, 3},
        {"news", "Alpha News", epg::CHANNEL_MODE_AUTO, epg::SOURCE_STATE_OWN, 23.9},
    });
}

// A shown screen over a loaded store, as the shell would make it.
struct Screen {
    // Declared first and so destroyed last: the screen holds pointers to the store in here and to
    // the two members below.
    ChannelsFixture fixture;
    Navigation navigation;
    AppCommands commands;
    // A pointer, so that a test can drop the screen or build a new one while the store, the
    // navigation and the commands live on.
    std::unique_ptr<ChannelsScreen> screen;

    // `answer` false leaves the calls waiting for the test to answer them.
    explicit Screen(bool canChange = true, bool load = true, QList<epg::ChannelHealth> channels = fourChannels(),
                    bool answer = true)
        : fixture(std::move(channels))
    {
        // Has to come before the responder is cleared, as the load is run to its end and needs an
        // answer.
        if (load)
            fixture.load();
        // Cleared before the screen is built, because a screen over a store that never loaded asks
        // for the list at once.
        if (!answer)
            fixture.api.responder = {};
        screen = std::make_unique<ChannelsScreen>(&fixture.store, &navigation, &commands, canChange,
                                                  [] { return fixedNow; });
        screen->resize(1320, 800);
        screen->show();
        QApplication::setActiveWindow(screen.get());
        QTest::qWaitForWindowExposed(screen.get());
    }

    template <class Part>
    Part* part(const QString& name) const
    {
        // Null when there is no widget of that name, or when it has another type; side() below
        // builds on this.
        return screen->findChild<Part*>(name);
    }
    VeltrumTable* table() const { return part<VeltrumTable>(u"table"_qs); }
    VeltrumSearchField* search() const { return part<VeltrumSearchField>(u"search"_qs); }
    VeltrumSegmented* filter() const { return part<VeltrumSegmented>(u"filter"_qs); }
    RefreshButton* refresh() const { return part<RefreshButton>(u"refresh"_qs); }
    VeltrumBanner* errorBanner() const { return part<BannerBox>(u"error"_qs)->banner(); }
    // The side pane when it shows a `Pane`.
    template <class Pane>
    Pane* side() const
    {
        // The panes share the object name "side", so the type asked for tells them apart:
        // side<Detail>() is null while the pane for several channels or the hint is there.
        return part<Pane>(u"side"_qs);
    }
    channels::Detail* detail() const { return side<channels::Detail>(); }
    channels::Multi* multi() const { return side<channels::Multi>(); }
    void clickRow(const QString& key, Qt::KeyboardModifiers modifiers = {}) const
    {
        // The row's place among the displayed keys, after filter, search and sort. A key that is
        // filtered out gives -1 and fails the check below with its name.
        const int index = int(table()->displayKeys().indexOf(key));
        QVERIFY2(index >= 0, qPrintable(key));
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, modifiers, table()->rowRect(index).center());
    }
    void rightClickRow(const QString& key) const
    {
        // The key has to be among the displayed rows.
        const int index = int(table()->displayKeys().indexOf(key));
        QTest::mouseClick(table()->viewport(), Qt::RightButton, {}, table()->rowRect(index).center());
    }
    channels::Detail* selectOne(const QString& key) const
    {
        // A plain click replaces the selection, so the detail shown is for this channel. The
        // pointer stays good while the same channel remains selected, across reloads too.
        clickRow(key);
        return detail();
    }
};
}  // namespace

class TestChannelsScreen : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs this slot before the tests and skips them if it fails.
    void initTestCase()
    {
        // Text must really render, or the widths below would be meaningless.
        QVERIFY(QFontMetrics(QApplication::font()).horizontalAdvance(QStringLiteral("WWWWWWWWWW"))
                > QFontMetrics(QApplication::font()).horizontalAdvance(QStringLiteral("iiiiiiiiii")));
    }

    void filtersAndSearchCombine_data()
    {
        QTest::addColumn<ChannelFilter>("filter");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("shown");
        // Sorted by name; a nameless channel sorts first by its empty name.
        QTest::newRow("all") << ChannelFilter::all << QStringLiteral("") << QStringList{"ch3", "ch1", "news", "ch2"};
        // "alpha" alone matches ch1 and news; news has nothing pending, so ch1 is left.
        QTest::newRow("pending and a name word")
            << ChannelFilter::pending << QStringLiteral("alpha") << QStringList{"ch1"};
        // ch3 has an empty name, so the match has to come from its id.
        QTest::newRow("pending and an id, any case")
            << ChannelFilter::pending << QStringLiteral("CH3") << QStringList{"ch3"};
        // ch3 has exactly 24 h and stays out. The two left are in name order, Alpha News before
        // Bravo.
        QTest::newRow("stale, 24 h is not; blanks filter nothing")
            << ChannelFilter::stale << QStringLiteral("   ") << QStringList{"news", "ch2"};
        // "pha n" lies across the blank inside "Alpha News", so the search takes the typed text as
        // one piece and not as words.
        QTest::newRow("substring, not prefix") << ChannelFilter::all << QStringLiteral("pha n") << QStringList{"news"};
        QTest::newRow("no source") << ChannelFilter::noSource << QStringLiteral("") << QStringList{"ch2"};
        // The errors filter leaves ch2, whose name and id do not contain "alpha".
        QTest::newRow("nothing matches") << ChannelFilter::errors << QStringLiteral("alpha") << QStringList{};
    }
    void filtersAndSearchCombine()
    {
        QFETCH(ChannelFilter, filter);
        QFETCH(QString, typed);
        QFETCH(QStringList, shown);
        Screen s;
        // The enum value serves as the segment index, so the segments must stand in the order of
        // ChannelFilter.
        clickSegment(s.filter(), int(filter));
        QTest::keyClicks(s.search()->editor(), typed);
        QCOMPARE(s.fixture.store.filter(), filter);
        // The store keeps the text as typed, blanks included; that they filter nothing is decided
        // when the rows are matched.
        QCOMPARE(s.fixture.store.text(), typed);
        QCOMPARE(s.table()->displayKeys(), shown);
        // The counts behind "shown" and the caption are over every channel.
        QCOMPARE(s.part<VeltrumNavBar>(u"navBar"_qs)->subtitleLabel()->text(),
                 QStringLiteral("%1 of 4 shown, 5 revisions waiting").arg(shown.size()));
        QCOMPARE(s.part<VeltrumLabel>(u"noSourceCaption"_qs)->text(), QStringLiteral("1 without a source"));
        // The one call is the fixture's load: filter and search work on the loaded list without
        // asking the server.
        QCOMPARE(s.fixture.api.count("listChannels"), 1);
    }

    // Entering the section loads a list that never loaded, whether or not the change
    // stream came up; a failed first load then says so instead of "Loading…".
    void loadingAndErrorStates()
    {
        // Neither loaded nor answered, so the call that the new screen makes stays open.
        Screen s(true, false, fourChannels(), false);
        QCOMPARE(s.fixture.api.count("listChannels"), 1);
        QCOMPARE(s.part<VeltrumNavBar>(u"navBar"_qs)->subtitleLabel()->text(), QStringLiteral("Loading…"));
        // No second reload can be started while the first is on its way.
        QVERIFY(!s.refresh()->isEnabled());
        s.fixture.api.next("listChannels")
            ->fail(StatusCode::unavailable, QStringLiteral("The server cannot be reached."));
        QVERIFY(turnUntil([&] { return !s.fixture.store.loading(); }));
        QVERIFY(s.errorBanner()->isVisibleTo(s.screen.get()));
        QCOMPARE(bannerText(s.errorBanner()), QStringLiteral("The server cannot be reached."));
        QCOMPARE(s.part<VeltrumNavBar>(u"navBar"_qs)->subtitleLabel()->text(), QStringLiteral("Not loaded"));
        QVERIFY(s.refresh()->isEnabled());
        // The refresh button reloads, and a success clears the banner.
        QTest::mouseClick(s.refresh(), Qt::LeftButton);
        // With the responder cleared, the reload started by the click waits too and is answered
        // here.
        s.fixture.api.next("listChannels")->resolve(s.fixture.channels);
        QVERIFY(turnUntil([&] { return !s.errorBanner()->isVisibleTo(s.screen.get()); }));
        QCOMPARE(s.table()->displayKeys().size(), 4);
    }

    // The selection is held by channel id and not by visible row, so a filter may hide the row
    // while its detail stays open. It ends when the channel itself leaves the store.
    void selectionSurvivesFilteringOut()
    {
        Screen s;
        QVERIFY(s.selectOne("ch1"));
        clickSegment(s.filter(), int(ChannelFilter::noSource));
        QVERIFY(!s.table()->displayKeys().contains("ch1"));
        QCOMPARE(s.table()->selected(), QStringList{"ch1"});
        QVERIFY(s.detail());
        QCOMPARE(s.detail()->channelId(), QStringLiteral("ch1"));
        // Gone from the store: the hint replaces the detail.
        s.fixture.channels.removeFirst();
        s.fixture.load();
        QVERIFY(s.side<VeltrumEmpty>());
    }

    // Goes through the whole change: choosing a mode only proposes it, the confirm bar sends it,
    // and the answer updates the store, table and pane without a new list.
    void modeChangeIsConfirmedAndShownInPlace()
    {
        Screen s;
        const QStringList order = s.table()->displayKeys();
        channels::Detail* detail = s.selectOne("ch1");
        QVERIFY(detail);
        ConfirmBar* confirm = detail->findChild<ConfirmBar*>(u"confirm"_qs);
        QVERIFY(!confirm->isVisibleTo(detail));
        // Segments are in the order Review 0, Auto 1, Manual 2. Nothing is sent yet.
        clickSegment(detail->findChild<VeltrumSegmented*>(u"mode"_qs), 1);  // Auto
        QVERIFY(confirm->isVisibleTo(detail));
        QCOMPARE(bannerText(confirm->banner()), QStringLiteral("Change Alpha from Review to Auto?"));
        QCOMPARE(confirm->banner()->tone(), VeltrumTone::warning);
        // Choosing the mode the channel already has withdraws the proposal, so there is nothing to
        // confirm.
        clickSegment(detail->findChild<VeltrumSegmented*>(u"mode"_qs), 0);  // back to the current mode
        QVERIFY(!confirm->isVisibleTo(detail));
        clickSegment(detail->findChild<VeltrumSegmented*>(u"mode"_qs), 2);  // Manual
        // The explanation belongs to the proposed mode, so the user reads what Manual means before
        // confirming it.
        QCOMPARE(detail->findChild<VeltrumLabel*>(u"explanation"_qs)->text(),
                 QStringLiteral("No feed. Only hand edits, CSV imports and weekly patterns."));

        QTest::mouseClick(confirm->actionButton(), Qt::LeftButton);
        auto call = s.fixture.api.next("setMode");
        QVERIFY(call);
        // Id, mode and the version the client last saw. The 7 comes from makeChannel; with it the
        // server can refuse a change made on an outdated record.
        QCOMPARE(call->args, (QVariantList{QStringLiteral("ch1"), int(epg::CHANNEL_MODE_MANUAL), qint64(7)}));
        QVERIFY(detail->busy());
        QVERIFY(confirm->isBusy());
        // While the call is out the control lets mouse events pass through it, so a second mode
        // cannot be picked before the first is settled.
        QVERIFY(detail->findChild<VeltrumSegmented*>(u"mode"_qs)->testAttribute(Qt::WA_TransparentForMouseEvents));

        epg::ChannelHealth updated = s.fixture.channels.first();
        updated.set_mode(epg::CHANNEL_MODE_MANUAL);
        // The server counts the version up, and the new one must reach the store, or the next
        // change would be sent with the old 7.
        updated.set_version(8);
        call->resolve(updated);
        QVERIFY(turnUntil([&] { return !detail->busy(); }));
        QVERIFY(!detail->pendingMode());
        QVERIFY(!confirm->isVisibleTo(detail));
        QCOMPARE(detail->findChild<VeltrumSegmented*>(u"mode"_qs)->value().toInt(), int(epg::CHANNEL_MODE_MANUAL));
        QCOMPARE(s.fixture.store.byId("ch1")->version(), qint64(8));
        // The rows stay where they were: the changed record takes the place of the old one.
        QCOMPARE(s.table()->displayKeys(), order);
        QCOMPARE(s.detail(), detail);  // same channel: the pane is kept
        // Still the first load alone, so the new mode came from the answer to setMode and not from
        // a reload.
        QCOMPARE(s.fixture.api.count("listChannels"), 1);
    }

    // Another client sets the very mode being confirmed: the bar closes rather than ask
    // "from Auto to Auto?".
    void pendingModeReachedElsewhereClosesTheBar()
    {
        Screen s;
        channels::Detail* detail = s.selectOne("ch1");
        clickSegment(detail->findChild<VeltrumSegmented*>(u"mode"_qs), 1);  // Auto
        QVERIFY(detail->findChild<ConfirmBar*>(u"confirm"_qs)->isVisibleTo(detail));
        // Changes what the next listChannels returns, as if another client had done it; the screen
        // learns of it through the load below.
        s.fixture.channels[0].set_mode(epg::CHANNEL_MODE_AUTO);
        s.fixture.channels[0].set_version(8);
        s.fixture.load();
        // The pane is updated and not rebuilt, which is why the proposal has to be cleared
        // explicitly.
        QCOMPARE(s.detail(), detail);
        QVERIFY(!detail->pendingMode());
        QVERIFY(!detail->findChild<ConfirmBar*>(u"confirm"_qs)->isVisibleTo(detail));
        QCOMPARE(detail->findChild<VeltrumSegmented*>(u"mode"_qs)->value().toInt(), int(epg::CHANNEL_MODE_AUTO));
    }

    // A setMode that fails with `aborted` means the record changed in the meantime. The user is
    // offered a reload in an overlay, and the proposal is dropped with it.
    void conflictOffersReload()
    {
        Screen s;
        channels::Detail* detail = s.selectOne("ch1");
        clickSegment(detail->findChild<VeltrumSegmented*>(u"mode"_qs), 1);
        QTest::mouseClick(detail->findChild<ConfirmBar*>(u"confirm"_qs)->actionButton(), Qt::LeftButton);
        s.fixture.api.next("setMode")->fail(StatusCode::aborted, QStringLiteral("version mismatch"));
        QVERIFY(turnUntil([&] { return topOverlay(s.screen.get()) != nullptr; }));
        QVERIFY(chooseInOverlay(s.screen.get(), QStringLiteral("Reload")));
        // The second listChannels is the one started by Reload; the first was the fixture's load.
        QVERIFY(turnUntil([&] { return s.fixture.api.count("listChannels") == 2 && !detail->busy(); }));
        QVERIFY(!detail->pendingMode());
        QVERIFY(!s.fixture.store.loading());
    }

    // Without the right to change, the actions are left out of the panes and the menu, while the
    // mode stays visible but cannot be clicked.
    void readOnlyUser()
    {
        Screen s(false);
        channels::Detail* detail = s.selectOne("ch1");
        QVERIFY(!detail->findChild<VeltrumButton*>(u"fetch"_qs));
        QVERIFY(detail->findChild<ReadOnlyNote*>(u"readOnly"_qs));
        QVERIFY(detail->findChild<ReadOnlyNote*>(u"readOnly"_qs)->isVisibleTo(detail));
        QVERIFY(detail->findChild<VeltrumSegmented*>(u"mode"_qs)->testAttribute(Qt::WA_TransparentForMouseEvents));
        // Called directly, past the blocked mouse, to show that the method refuses by itself.
        detail->chooseMode(epg::CHANNEL_MODE_AUTO);
        QVERIFY(!detail->pendingMode());
        QVERIFY(!detail->findChild<ConfirmBar*>(u"confirm"_qs)->isVisibleTo(detail));

        // Scouting starts runs: no way into it for a user who may not change the guide.
        s.clickRow("ch2", Qt::ControlModifier);
        QVERIFY(s.multi());
        QVERIFY(!s.multi()->findChild<VeltrumButton*>(u"scout"_qs));
        // ch2 is part of the selection of two, so this is the menu that would otherwise offer to
        // scout them.
        s.rightClickRow("ch2");
        VeltrumOverlay* menu = topOverlay(s.screen.get());
        QVERIFY(menu);
        // Typing S twice would reach "Scout for sources" after "Sources" if it were there.
        QTest::keyClick(menu->panel(), Qt::Key_S);
        QTest::keyClick(menu->panel(), Qt::Key_S);
        QTest::keyClick(menu->panel(), Qt::Key_Return);
        // With "Sources" the one row under S, both presses end on it and Return opens that
        // section; a scout row would have led to Section::scout.
        QCOMPARE(s.navigation.section(), Section::sources);
    }

    void narrowPaneKeepsEveryButtonAndLine()
    {
        // The table keeps its minimum width, so a narrow window leaves the pane at its
        // 320 px; the buttons wrap there rather than being cut.
        Screen s;
        s.screen->resize(1000, 800);
        channels::Detail* detail = s.selectOne("ch1");
        QVERIFY(detail);
        // The layout settles after the resize and the new pane, hence the retry.
        QTRY_COMPARE(detail->width(), 320);
        for (VeltrumButton* button :
             {detail->findChild<VeltrumButton*>(u"openTimeline"_qs), detail->findChild<VeltrumButton*>(u"sources"_qs),
              detail->findChild<VeltrumButton*>(u"scout"_qs), detail->findChild<VeltrumButton*>(u"fetch"_qs)}) {
            // The button's rectangle in viewport coordinates, so that one reaching past the right
            // or bottom edge is caught, not just a hidden one.
            const QRect at(button->mapTo(detail->viewport(), QPoint()), button->size());
            QVERIFY2(detail->viewport()->rect().contains(at), qPrintable(button->label()));
        }
        // The explanation wraps there and gets every line it needs.
        VeltrumLabel* explanation = detail->findChild<VeltrumLabel*>(u"explanation"_qs);
        // Makes sure the text really wraps at this width; if it fitted on one line, the height
        // check below would prove nothing.
        QVERIFY(explanation->heightForWidth(explanation->width()) > explanation->sizeHint().height());
        QCOMPARE(explanation->height(), explanation->heightForWidth(explanation->width()));
    }

    // `failure` 0 means the call succeeds with the given revision; another value is the status
    // code it fails with, and `message` is then both the error sent and the text expected.
    void fetchNowReports_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("message");
        QTest::newRow("waits in review") << qint64(42) << int(epg::REVISION_STATUS_PENDING) << 0
                                         << QStringLiteral(
                                                "Revision 42 created: 120 programmes (+3 ~5 -1). It waits in Review.");
        QTest::newRow("went live") << qint64(43) << int(epg::REVISION_STATUS_ACCEPTED) << 0
                                   << QStringLiteral("Revision 43 created: 120 programmes (+3 ~5 -1). Accepted");
        // Id 0 stands for an answer without a revision. The test still fills in the counts below,
        // and the message must not mention them.
        QTest::newRow("no revision") << qint64(0) << 0 << 0 << QStringLiteral("The feed was fetched. Nothing changed.");
        QTest::newRow("not offered") << qint64(0) << 0 << 12 << QStringLiteral("The server does not offer this.");
    }
    // Follows one press of the fetch button from busy to the message it leaves, and checks text
    // and tone for the four outcomes.
    void fetchNowReports()
    {
        QFETCH(qint64, id);
        QFETCH(int, status);
        QFETCH(int, failure);
        QFETCH(QString, message);
        Screen s;
        channels::Detail* detail = s.selectOne("ch1");
        QVERIFY(!detail->findChild<VeltrumBanner*>(u"message"_qs)->isVisibleTo(detail));
        QTest::mouseClick(detail->findChild<VeltrumButton*>(u"fetch"_qs), Qt::LeftButton);
        auto call = s.fixture.api.next("fetchNow");
        QVERIFY(call);
        QVERIFY(detail->findChild<VeltrumButton*>(u"fetch"_qs)->isBusy());
        if (failure) {
            call->fail(StatusCode(failure), message);
        } else {
            epg::Revision revision;
            revision.set_id(id);
            revision.set_status(epg::RevisionStatus(status));
            // These four numbers are the "120 programmes (+3 ~5 -1)" in the expected messages.
            revision.set_event_count(120);
            revision.set_added(3);
            revision.set_changed(5);
            revision.set_removed(1);
            call->resolve(revision);
        }
        // The message is optional and empty until the call has ended, so it also marks the end of
        // the fetch.
        QVERIFY(turnUntil([&] { return detail->message().has_value(); }));
        QCOMPARE(*detail->message(), message);
        QVERIFY(!detail->findChild<VeltrumButton*>(u"fetch"_qs)->isBusy());
        QVERIFY(detail->findChild<VeltrumBanner*>(u"message"_qs)->isVisibleTo(detail));
        QCOMPARE(bannerText(detail->findChild<VeltrumBanner*>(u"message"_qs)), message);
        QCOMPARE(detail->findChild<VeltrumBanner*>(u"message"_qs)->tone(),
                 failure ? VeltrumTone::danger : VeltrumTone::success);
    }

    // Checks the wording for one and for several, then the facts and banners of a troubled channel
    // and of one with revisions waiting.
    void detailFactsAndBanners()
    {
        QCOMPARE(channels::pendingText(1), QStringLiteral("1 revision waiting for review"));
        QCOMPARE(channels::pendingText(2), QStringLiteral("2 revisions waiting for review"));
        QCOMPARE(channels::conflictText(1), QStringLiteral("1 locked programme where the feed changed"));
        QCOMPARE(channels::conflictText(3), QStringLiteral("3 locked programmes where the feed changed"));

        Screen s;
        // Index 1 is ch2. Only the current coverage is set to 0; the 24-hour figure keeps the 10
        // from makeChannel, so "nothing" and "10.0 of 24 h" appear side by side.
        s.fixture.channels[1].set_hours_covered_now(0);
        s.fixture.channels[1].set_consecutive_failures(3);
        s.fixture.channels[1].set_conflicts(1);
        s.fixture.load();
        channels::Detail* detail = s.selectOne("ch2");
        QCOMPARE(detail->fact("On air now")->shownValue(), QStringLiteral("nothing"));
        QCOMPARE(detail->fact("Next 24 hours")->shownValue(), QStringLiteral("10.0 of 24 h"));
        // No fetch time was set on the record, which reads as "never" and not as a date at the
        // epoch.
        QCOMPARE(detail->fact("Last fetch")->shownValue(), QStringLiteral("never"));
        QCOMPARE(detail->fact("Primary source")->shownValue(), QStringLiteral("-"));
        QCOMPARE(detail->fact("Source")->shownValue(), QStringLiteral("No source"));
        // The count of failures is appended to the error text.
        QCOMPARE(bannerText(detail->findChild<VeltrumBanner*>(u"error"_qs)), QStringLiteral("timeout (3 in a row)"));
        // ch2 has 0 revisions waiting, so its banner is hidden but still there to be found.
        QVERIFY(!detail->findChild<VeltrumBanner*>(u"pending"_qs)->isVisibleTo(detail));
        QCOMPARE(bannerText(detail->findChild<VeltrumBanner*>(u"conflict"_qs)),
                 QStringLiteral("1 locked programme where the feed changed"));

        // The pending banner leads to the review of this channel.
        detail = s.selectOne("ch1");
        QCOMPARE(detail->fact("On air now")->shownValue(), QStringLiteral("30.0 h contiguous"));
        QCOMPARE(bannerText(detail->findChild<VeltrumBanner*>(u"pending"_qs)),
                 QStringLiteral("2 revisions waiting for review"));
        QTest::mouseClick(detail->findChild<VeltrumBanner*>(u"pending"_qs)->findChild<VeltrumButton*>(),
                          Qt::LeftButton);
        QCOMPARE(s.navigation.section(), Section::review);
        // The banner hands over the channel as well as the section, so the review opens on ch1.
        QCOMPARE(s.navigation.reviewChannelId(), std::optional<QString>("ch1"));
    }

    void columnCells()
    {
        epg::ChannelHealth c = makeChannel({"ch3", "", epg::CHANNEL_MODE_AUTO, epg::SOURCE_STATE_NONE, 0, 0});
        // Just under 24: with one decimal it is shown as 24.0, and it gets the success colour.
        c.set_hours_covered24h(23.96);
        c.set_hours_covered7d(168);
        const VeltrumPalette& p = VeltrumPalette::light();
        // Captures `c` by reference and builds the columns anew on each call, so a later change to
        // `c` shows in the next cell read. Row 0 is the single channel in the snapshot.
        auto cell = [&](const char* id) {
            const auto columns = channelColumns(ChannelsStore::Snapshot::of({c}), fixedNow);
            for (const auto& column : columns)
                if (column.id == QLatin1String(id))
                    return column.cell(0, p);
            return VeltrumCell{};
        };
        QCOMPARE(channelColumns(ChannelsStore::Snapshot::of({c}), fixedNow).size(), 9);
        QCOMPARE(cell("name").text, QStringLiteral("ch3"));
        QCOMPARE(cell("mode").text, QStringLiteral("Auto"));
        QCOMPARE(cell("mode").badge, std::optional(VeltrumTone::success));
        QCOMPARE(cell("source").badge, std::optional(VeltrumTone::warning));
        QCOMPARE(cell("now").text, QStringLiteral("0 h"));
        // No coverage at all gets the danger colour.
        QCOMPARE(cell("now").color, std::optional(p.danger));
        QCOMPARE(cell("h24").text, QStringLiteral("24.0 h"));
        QCOMPARE(cell("h24").color, std::optional(p.success));
        // Seven full days are 7 * 24 = 168 hours, written without a decimal.
        QCOMPARE(cell("d7").text, QStringLiteral("168 h"));
        QCOMPARE(cell("fetch").text, QStringLiteral("never"));
        QCOMPARE(cell("pending").text, QString());
        *c.mutable_last_fetch_at() = int64::tsOf(fixedNow.addSecs(-3 * 3600));
        QCOMPARE(cell("fetch").text, QStringLiteral("3 h ago"));
    }

    void headerSortsTextsLikeTheTable()
    {
        // Names and errors sort by ranks made once per list; the order must stay the
        // table's own text order (lower-cased, code unit by code unit) both ways.
        Screen s(true, true,
                 makeChannels({
                     {"a", "beta", epg::CHANNEL_MODE_REVIEW, epg::SOURCE_STATE_APPROVED, 30, 0, "Timeout"},
                     {"b", "Alpha", epg::CHANNEL_MODE_REVIEW, epg::SOURCE_STATE_APPROVED, 30, 0, ""},
                     {"c", "", epg::CHANNEL_MODE_REVIEW, epg::SOURCE_STATE_APPROVED, 30, 0, "feed 503"},
                     {"d", "alpha", epg::CHANNEL_MODE_REVIEW, epg::SOURCE_STATE_APPROVED, 30, 0, "timeout"},
                     {"e", "\xc3\x89mile", epg::CHANNEL_MODE_REVIEW, epg::SOURCE_STATE_APPROVED, 30, 0, "Zero"},
                     {"f", "zulu 10", epg::CHANNEL_MODE_REVIEW, epg::SOURCE_STATE_APPROVED, 30, 0, "feed 404"},
                     {"g", "Zulu 9", epg::CHANNEL_MODE_REVIEW, epg::SOURCE_STATE_APPROVED, 30, 0,
                      "\xc3\xa9"
                      "chec"},
                 }));
        // The place of a name in this list is used as the column index, so it must follow the
        // table's own column order.
        const QStringList columns = {"name", "mode", "source", "now", "h24", "d7", "fetch", "error", "pending"};
        // Compares each displayed row with the one before it. Equal texts pass both ways, which
        // "Alpha" and "alpha" need, as they are the same once lower-cased.
        auto sortedBy = [&](auto text, bool ascending) {
            const QStringList keys = s.table()->displayKeys();
            // A lost row would leave the rest in order and go unnoticed, so the count is checked
            // first.
            if (keys.size() != 7)
                return false;
            for (int i = 1; i < keys.size(); ++i) {
                const int order = VeltrumTableState::compareKeys(text(*s.fixture.store.byId(keys[i - 1])),
                                                                 text(*s.fixture.store.byId(keys[i])));
                if (ascending ? order > 0 : order < 0)
                    return false;
            }
            return true;
        };
        auto name = [](const epg::ChannelHealth& c) { return QString::fromStdString(c.name()); };
        auto error = [](const epg::ChannelHealth& c) { return QString::fromStdString(c.last_error()); };
        auto clickHeader = [&](const char* column) {
            const QPoint at = s.table()->headerTitleRect(int(columns.indexOf(column))).center().toPoint();
            QTest::mouseClick(s.table()->header(), Qt::LeftButton, {}, at);
        };
        // In code unit order "zulu 10" comes before "zulu 9", as '1' is less than '9', and the
        // name starting with an accented E comes last, as its lower-case form U+00E9 lies past
        // 'z'.
        QVERIFY(sortedBy(name, true));
        QCOMPARE(s.table()->displayKeys().first(), QStringLiteral("c"));
        // The table starts out sorted by name, so the first click on that header turns the order
        // round.
        clickHeader("name");
        QVERIFY(sortedBy(name, false));
        // Another column starts ascending again.
        clickHeader("error");
        QVERIFY(sortedBy(error, true));
        clickHeader("error");
        QVERIFY(sortedBy(error, false));
        // A search keeps the sort.
        QTest::keyClicks(s.search()->editor(), QStringLiteral("u"));
        // Two names contain a "u". By error, descending, the accented "e" of g stands before the
        // "f" of f.
        QCOMPARE(s.table()->displayKeys(), (QStringList{"g", "f"}));
        QTest::keyClick(s.search()->editor(), Qt::Key_Backspace);

        // Reloads carry the names' places over while the names stay; a changed error, then
        // a renamed channel, are sorted by their new texts.
        s.fixture.channels[1].set_last_error("abc");
        run(s.fixture.store.reload(true));
        // Error was sorted descending, so one click makes it ascending.
        clickHeader("error");
        QVERIFY(sortedBy(error, true));
        // "abc" is now the lowest error, as b no longer has the empty one, and "feed 404" comes
        // before "feed 503".
        QCOMPARE(s.table()->displayKeys().mid(0, 2), (QStringList{"b", "f"}));
        s.fixture.channels[0].set_name("Aardvark");
        run(s.fixture.store.reload(true));
        clickHeader("name");
        QVERIFY(sortedBy(name, true));
        // The empty name still comes first, then "aardvark" ahead of "alpha"; a place kept from
        // the old name "beta" would put a further down.
        QCOMPARE(s.table()->displayKeys().mid(0, 2), (QStringList{"c", "a"}));
    }

    // Covers what acts on a selection: the pane for several channels, the row menu on and off the
    // selection, and Return in the table.
    void severalSelectedAndTheRowMenu()
    {
        Screen s;
        s.clickRow("ch1");
        s.clickRow("ch2", Qt::ControlModifier);
        QVERIFY(s.multi());
        QCOMPARE(s.multi()->findChild<VeltrumLabel*>(u"headline"_qs)->text(), QStringLiteral("2 channels selected"));
        QTest::mouseClick(s.multi()->findChild<VeltrumButton*>(u"scout"_qs), Qt::LeftButton);
        QCOMPARE(s.navigation.section(), Section::scout);
        QCOMPARE(s.navigation.scoutChannelIds(), std::optional(QStringList{"ch1", "ch2"}));

        // On a selected row the menu scouts the whole selection.
        s.rightClickRow("ch2");
        // The menu has three rows: timeline 0, sources 1, scout 2.
        QVERIFY(chooseMenuRow(s.screen.get(), 2, 3));
        QCOMPARE(s.navigation.scoutChannelIds(), std::optional(QStringList{"ch1", "ch2"}));
        // On another row it first selects just that row.
        s.rightClickRow("news");
        // Checked with the menu still open: the right click itself moved the selection, before a
        // row was chosen.
        QCOMPARE(s.table()->selected(), QStringList{"news"});
        QVERIFY(chooseMenuRow(s.screen.get(), 0, 3));
        QCOMPARE(s.navigation.section(), Section::timeline);
        QCOMPARE(s.navigation.channelId(), QStringLiteral("news"));
        s.rightClickRow("ch3");
        QVERIFY(chooseMenuRow(s.screen.get(), 1, 3));
        QCOMPARE(s.navigation.section(), Section::sources);
        QCOMPARE(s.navigation.channelId(), QStringLiteral("ch3"));

        // Return on the cursor row opens its timeline.
        s.navigation.go(Section::channels, QString());
        s.clickRow("ch2");
        // The click made ch2 the cursor row as well as the selected one, and Return acts on the
        // cursor.
        QTest::keyClick(s.table(), Qt::Key_Return);
        QCOMPARE(s.navigation.section(), Section::timeline);
        QCOMPARE(s.navigation.channelId(), QStringLiteral("ch2"));
    }

    // The screen offers search and refresh while it exists and takes them back when it is
    // destroyed, so a shortcut cannot reach a screen that is gone.
    void commandsWhileShown()
    {
        auto s = std::make_unique<Screen>();
        QTest::qWait(50);
        QVERIFY(s->commands.has(Cmd::search));
        QVERIFY(s->commands.has(Cmd::refresh));
        QVERIFY(!s->commands.has(Cmd::newItem));
        QVERIFY(s->commands.run(Cmd::search));
        QVERIFY(turnUntil([&] { return s->search()->editor()->hasFocus(); }));
        // From the search field the keyboard goes on into the rows: Tab, Down, Return.
        QTest::keyClick(s->search()->editor(), Qt::Key_Tab);
        QVERIFY(s->table()->hasFocus());
        QTest::keyClick(s->table(), Qt::Key_Down);
        // Down lands on the first row, which is ch3 because its empty name sorts first.
        QCOMPARE(s->table()->selected(), QStringList{"ch3"});
        QVERIFY(s->detail());
        QTest::keyClick(s->table(), Qt::Key_Tab, Qt::ShiftModifier);
        // Back from the table, so Tab works both ways between search field and rows.
        QVERIFY(s->search()->editor()->hasFocus());
        QTest::keyClick(s->search()->editor(), Qt::Key_Tab);
        QTest::keyClick(s->table(), Qt::Key_Return);
        QCOMPARE(s->navigation.section(), Section::timeline);
        // The cursor row outlives the trip to the search field, so Return still opens ch3.
        QCOMPARE(s->navigation.channelId(), QStringLiteral("ch3"));
        QVERIFY(s->commands.run(Cmd::refresh));
        // The fixture's load and this refresh.
        QCOMPARE(s->fixture.api.count("listChannels"), 2);
        s->screen.reset();
        QVERIFY(!s->commands.has(Cmd::search));
        QVERIFY(!s->commands.has(Cmd::refresh));
    }

    // What a screen reader finds, and every control on the Tab chain.
    void readableAndReachable()
    {
        Screen s;
        QAccessibleInterface* title =
            QAccessible::queryAccessibleInterface(s.part<VeltrumNavBar>(u"navBar"_qs)->titleLabel());
        QCOMPARE(title->text(QAccessible::Name), QStringLiteral("Channels"));
        QCOMPARE(QAccessible::queryAccessibleInterface(s.part<VeltrumNavBar>(u"navBar"_qs)->subtitleLabel())
                     ->text(QAccessible::Name),
                 QStringLiteral("4 of 4 shown, 5 revisions waiting"));
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(s.table());
        QCOMPARE(table->role(), QAccessible::Table);
        QCOMPARE(table->text(QAccessible::Name), QStringLiteral("Channels"));
        // One child for each channel; the header is not counted.
        QCOMPARE(table->childCount(), 4);
        // The second row, as the nameless ch3 comes first.
        QCOMPARE(table->child(1)->text(QAccessible::Name), QStringLiteral("Alpha"));
        QVERIFY(table->child(1)->text(QAccessible::Description).startsWith(QStringLiteral("Mode: Review")));
        QCOMPARE(QAccessible::queryAccessibleInterface(s.refresh())->text(QAccessible::Name),
                 QStringLiteral("Refresh"));

        // A fixed starting point, so the order found below does not depend on where the focus was.
        s.search()->editor()->setFocus(Qt::TabFocusReason);
        QList<QWidget*> reached;
        for (int i = 0; i < 3; ++i) {
            // The key goes to whichever widget has the focus, since each Tab moves it on.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached << QApplication::focusWidget();
        }
        // Filter and refresh come after the table although the walk started in the search field,
        // so the rows are one Tab away from a search.
        QCOMPARE(reached, (QList<QWidget*>{s.table(), s.filter(), s.refresh()}));
    }

    void searchTextComesBackWithTheSection()
    {
        Screen s;
        QTest::keyClicks(s.search()->editor(), QStringLiteral("bra"));
        // A second screen over the same store, as when the section is entered again. The typed
        // text has to come from the store, since the new search field starts out without it.
        s.screen = std::make_unique<ChannelsScreen>(&s.fixture.store, &s.navigation, &s.commands, true,
                                                    [] { return fixedNow; });
        QCOMPARE(s.search()->text(), QStringLiteral("bra"));
        // The restored text also filters the rows, so field and table agree from the start.
        QCOMPARE(s.table()->displayKeys(), QStringList{"ch2"});
    }
};

QTEST_MAIN(TestChannelsScreen)
#include "test_channels_screen.moc"
