// The add-source sheet over a fake server: the address rule, probing, the probed-channel
// table and adding.
#include <QApplication>
#include <QTest>

#include "kit/veltrum_banner.h"
#include "kit/veltrum_label.h"
#include "kit/veltrum_segmented.h"
#include "kit/veltrum_table.h"
#include "kit/veltrum_text_field.h"
#include "support/table_clicks.h"
#include "ui/sources/feed_address.h"
#include "ui/sources/sources_harness.h"

using namespace sourcesfixture;
using sources::AddSourceSheet;

using testsupport::clickRow;

namespace {
// One row of a probe answer. The hours are out of the next 48 and become whole days of coverage
// when the row is picked.
epg::ProbeChannel probed(const char* id, const char* name, int events, double hours)
{
    epg::ProbeChannel c;
    c.set_feed_channel_id(id);
    c.set_name(name);
    c.set_events(events);
    c.set_hours_covered48h(hours);
    return c;
}

// Three channels in an order unlike the sorted one the table must show, one of them without name,
// events or hours. The 1536 bytes are 1.5 KiB, which the caption shows as 2 KiB.
epg::ProbeFeedResponse probeAnswer()
{
    epg::ProbeFeedResponse r;
    *r.add_channels() = probed("tv-one.ph", "TV One", 61, 47.5);
    *r.add_channels() = probed("news.ph", "News PH", 40, 24.0);
    *r.add_channels() = probed("radio.ph", "", 0, 0);
    r.set_bytes(1536);
    return r;
}

// The sheet for tv1, opened from the pane's button.
AddSourceSheet* openSheet(SourcesHarness& h)
{
    // The pane and its first load must both be there before the button is clicked.
    SourcesScreen* screen = h.show(QStringLiteral("tv1"));
    if (!spinUntil([&] {
            return screen->findChild<sources::ChannelSources*>(u"channelSources"_qs) != nullptr && h.store()->loaded();
        }))
        return nullptr;
    // The window is the active one, as a person's would be: the sheet's field takes the focus.
    QApplication::setActiveWindow(h.window.get());
    // Opens the sheet by the same path as a user, so the sheet belongs to the channel the pane
    // shows.
    QTest::mouseClick(named<VeltrumButton>(screen->findChild<sources::ChannelSources*>(u"channelSources"_qs),
                                           QStringLiteral("addSource")),
                      Qt::LeftButton);
    // The result of the wait is not checked here: if the sheet never opens, null is returned and
    // the caller's QVERIFY fails.
    spinUntil([&] { return h.openSheet() != nullptr; });
    return h.openSheet();
}

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

// An absent banner and a hidden one both give an empty string, so "no message" can be tested
// without knowing how the sheet hides it. Visibility is judged relative to the sheet, not to the
// screen.
QString bannerText(const QWidget* sheet, const char* name)
{
    auto banner = sheet->findChild<VeltrumBanner*>(QLatin1String(name));
    return banner && banner->isVisibleTo(sheet) ? banner->findChild<VeltrumLabel*>()->text() : QString();
}
}  // namespace

// Each test builds its own harness, so no probe result, pick or stored source carries over from
// one to the next.
class TestAddSourceSheet : public QObject {
    Q_OBJECT
private slots:
    void addressRule_data();
    void addressRule();
    void probeCaptionAndFilter();
    void addsTheChosenFeedChannel();
    void failedAddKeepsTheSheet();
};

// Rows pair an input with two separate results: whether it is accepted, and which host is read
// from it.
void TestAddSourceSheet::addressRule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("host");
    // The host is still found although the scheme is refused, so hostOf() is no substitute for
    // isFeedAddress().
    QTest::newRow("ftp") << "ftp://feeds.example/a.xml" << false << "feeds.example";
    QTest::newRow("a word") << "guide" << false << "";
    // The scheme alone is not enough: with nothing between the slashes and the path the address is
    // refused.
    QTest::newRow("https without host") << "https:///a.xml" << false << "";
    QTest::newRow("spaces around") << "  https://feeds.example/a.xml " << true << "feeds.example";
    QTest::newRow("http with port") << "http://127.0.0.1:8080/x" << true << "127.0.0.1";
}

// Runs once per row, first on the bare functions and then through the sheet, so the rule and its
// use in the form are checked against the same input.
void TestAddSourceSheet::addressRule()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QCOMPARE(sources::isFeedAddress(text), ok);
    // QTEST compares with the "host" column directly, which is why that column is not fetched
    // above.
    QTEST(sources::hostOf(text), "host");

    // A refused address never reaches the server.
    SourcesHarness h;
    AddSourceSheet* sheet = openSheet(h);
    QVERIFY(sheet);
    // The text goes in untrimmed, so the row with spaces also checks that the sheet trims before
    // it probes.
    named<VeltrumTextField>(sheet, QStringLiteral("feedAddress"))->setText(text);
    QTest::mouseClick(named<VeltrumButton>(sheet, QStringLiteral("probe")), Qt::LeftButton);
    if (ok) {
        QVERIFY(spinUntil([&] { return h.api()->next(QStringLiteral("probeFeed")) != nullptr; }));
        // The second argument is the feed kind; xmltv is what the sheet sends when the kind has
        // not been touched.
        QCOMPARE(h.api()->next(QStringLiteral("probeFeed"))->args, (QVariantList{text.trimmed(), "xmltv"}));
        QVERIFY(bannerText(sheet, "errorBanner").isEmpty());
    } else {
        QCOMPARE(bannerText(sheet, "errorBanner"),
                 QStringLiteral("Enter the feed address, starting with http:// or https://."));
        // The banner is already up at this point, so the refusal has been handled and a count of 0
        // means that no call was made.
        QCOMPARE(h.api()->count(QStringLiteral("probeFeed")), 0);
    }
}

// Follows one sheet through a probe by keyboard, the caption and table it fills, the filter, and a
// second probe that fails.
void TestAddSourceSheet::probeCaptionAndFilter()
{
    SourcesHarness h;
    AddSourceSheet* sheet = openSheet(h);
    QVERIFY(sheet);
    // The address field has the focus; Return probes.
    auto address = named<VeltrumTextField>(sheet, QStringLiteral("feedAddress"));
    // Keys are sent to the focus widget, an inner editor of the field, so typing must wait until
    // the focus has arrived.
    QVERIFY(spinUntil([&] { return address->isAncestorOf(QApplication::focusWidget()); }));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("https://feeds.example/ph.xml"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(spinUntil([&] { return h.api()->next(QStringLiteral("probeFeed")) != nullptr; }));
    // The fake server has not answered yet, so the button must still show the running probe.
    QVERIFY(named<VeltrumButton>(sheet, QStringLiteral("probe"))->isBusy());
    h.api()->next(QStringLiteral("probeFeed"))->resolve(probeAnswer());

    // The caption counts every channel in the answer, including the nameless one with no events.
    QCOMPARE(named<VeltrumLabel>(sheet, QStringLiteral("probeCaption"))->text(),
             QStringLiteral("3 channels in the feed (2 KiB). Hours are counted over the next 48 h."));
    auto table = named<VeltrumTable>(sheet, QStringLiteral("probedChannels"));
    QVERIFY(table->isVisibleTo(sheet));
    // Sorted by name; the nameless channel goes by its id.
    QCOMPARE(table->displayKeys(), (QStringList{"radio.ph", "news.ph", "tv-one.ph"}));

    auto filter = named<VeltrumTextField>(sheet, QStringLiteral("filter"));
    // Types a filter as a user would and returns the keys of the rows left. The field is emptied
    // first, since keyClicks would otherwise add to the previous filter.
    const auto typeFilter = [&](const QString& text) {
        filter->setText(QString());
        QTest::keyClicks(filter->editor(), text);
        return table->displayKeys();
    };
    // The name "TV One" has no hyphen, so this match can come only from the id tv-one.ph, after
    // trimming and ignoring case.
    QCOMPARE(typeFilter(QStringLiteral("  TV-ONE ")), QStringList{"tv-one.ph"});  // the id, whatever the case
    QCOMPARE(typeFilter(QStringLiteral("news")), QStringList{"news.ph"});
    QVERIFY(typeFilter(QStringLiteral("nothing")).isEmpty());

    // A failed probe shows its message and clears the table.
    QTest::mouseClick(named<VeltrumButton>(sheet, QStringLiteral("probe")), Qt::LeftButton);
    // The old rows go as soon as the new probe starts, before the server has answered.
    QVERIFY(!table->isVisibleTo(sheet));
    h.api()
        ->next(QStringLiteral("probeFeed"))
        ->fail(StatusCode::failedPrecondition, QStringLiteral("The feed is not XMLTV."));
    // A failed probe has a banner of its own, apart from the errorBanner that shows refused
    // addresses and failed adds.
    QCOMPARE(bannerText(sheet, "probeError"), QStringLiteral("The feed is not XMLTV."));
}

// Takes a JSON feed from address to stored source and checks each field of the request, including
// those the sheet derives itself.
void TestAddSourceSheet::addsTheChosenFeedChannel()
{
    SourcesHarness h;
    AddSourceSheet* sheet = openSheet(h);
    QVERIFY(sheet);
    named<VeltrumTextField>(sheet, QStringLiteral("feedAddress"))
        ->setText(QStringLiteral(" https://feeds.example/ph.json "));
    clickSegment(named<VeltrumSegmented>(sheet, QStringLiteral("kind")), 1);  // JSON
    // The kind has two spellings: the source stores "json-api", while the probe call below sends
    // "json".
    QCOMPARE(sheet->kind(), QStringLiteral("json-api"));
    sheet->probe();
    QCOMPARE(h.api()->next(QStringLiteral("probeFeed"))->args, (QVariantList{"https://feeds.example/ph.json", "json"}));
    h.api()->next(QStringLiteral("probeFeed"))->resolve(probeAnswer());

    auto add = h.sheetAction(QStringLiteral("add"));
    // A successful probe is not enough to add; a row has to be picked as well.
    QVERIFY(!add->isEnabled());
    auto table = named<VeltrumTable>(sheet, QStringLiteral("probedChannels"));
    clickRow(table, QStringLiteral("tv-one.ph"));
    QCOMPARE(sheet->selectedFeedChannel(), std::optional<QString>("tv-one.ph"));
    QVERIFY(add->isEnabled());

    // Probing again forgets the pick.
    sheet->probe();
    // Both are reset when the probe starts, before its answer comes, so a pick from the old result
    // cannot be added.
    QVERIFY(!sheet->selectedFeedChannel() && !add->isEnabled());
    h.api()->next(QStringLiteral("probeFeed"))->resolve(probeAnswer());
    clickRow(table, QStringLiteral("tv-one.ph"));
    named<VeltrumTextField>(sheet, QStringLiteral("variant"))->setText(QStringLiteral(" asia "));

    QTest::mouseClick(add, Qt::LeftButton);
    // The button stays busy while addSource is pending.
    QVERIFY(add->isBusy());
    auto call = h.api()->next(QStringLiteral("addSource"));
    QVERIFY(call);
    // any_cast throws if the request holds another type, so this line also checks what kind of
    // message was sent.
    const auto sent = std::any_cast<epg::Source>(call->request);
    QCOMPARE(q(sent.channel_id()), QStringLiteral("tv1"));
    QCOMPARE(q(sent.kind()), QStringLiteral("json-api"));
    // The site is not typed anywhere; it is the host of the trimmed address.
    QCOMPARE(q(sent.site()), QStringLiteral("feeds.example"));
    QCOMPARE(q(sent.url()), QStringLiteral("https://feeds.example/ph.json"));
    QCOMPARE(q(sent.feed_channel_id()), QStringLiteral("tv-one.ph"));
    // Empty for a JSON feed. With an XMLTV feed the draft carries the picked channel's id here, as
    // the next test checks.
    QCOMPARE(q(sent.xmltv_id()), QStringLiteral(""));
    QCOMPARE(q(sent.variant()), QStringLiteral("asia"));
    // This test enters no timezone; the sheet supplies it.
    QCOMPARE(q(sent.timezone()), QStringLiteral("Asia/Manila"));
    // Coverage is in whole days: 47.5 h of the 48 counts as 2, exactly 24 h as 1, and no hours as
    // 0.
    QCOMPARE(sent.coverage_days(), 2);  // 47.5 h
    QCOMPARE(sources::coverageDays(24.0), 1);
    QCOMPARE(sources::coverageDays(0), 0);

    // The server's copy has the id that the sent one lacks. It goes into the map before the call
    // resolves, so a list call made after the add already finds it.
    epg::Source stored = sent;
    stored.set_id("s-new");
    h.sources["tv1"] = {stored};
    call->resolve(stored);
    // A successful add closes the sheet, leaving no overlay open.
    QVERIFY(spinUntil([&] { return !topOverlay(h.window.get()); }));
    QCOMPARE(h.store()->sources().size(), 1);
}

// When the server refuses the source, the sheet must stay as it was, so the user can correct the
// input and add again.
void TestAddSourceSheet::failedAddKeepsTheSheet()
{
    SourcesHarness h;
    AddSourceSheet* sheet = openSheet(h);
    QVERIFY(sheet);
    named<VeltrumTextField>(sheet, QStringLiteral("feedAddress"))
        ->setText(QStringLiteral("https://feeds.example/ph.xml"));
    sheet->probe();
    h.api()->next(QStringLiteral("probeFeed"))->resolve(probeAnswer());
    clickRow(named<VeltrumTable>(sheet, QStringLiteral("probedChannels")), QStringLiteral("news.ph"));
    // For an XMLTV feed the picked channel's id is also the XMLTV id, unlike in the JSON case
    // above.
    QCOMPARE(q(sheet->draftSource().xmltv_id()), QStringLiteral("news.ph"));
    QCOMPARE(sheet->draftSource().coverage_days(), 1);

    sheet->add();
    // The call is looked up without waiting, so add() has to issue it before it returns.
    h.api()
        ->next(QStringLiteral("addSource"))
        ->fail(StatusCode::alreadyExists, QStringLiteral("This feed channel is already a source of TV One."));
    // The message shows in the sheet and in the error dialog over it; every input stays.
    QVERIFY(spinUntil([&] { return VeltrumOverlay::openIn(h.window.get()).size() == 2; }));
    QCOMPARE(bannerText(sheet, "errorBanner"), QStringLiteral("This feed channel is already a source of TV One."));
    // Closing the dialog must leave the sheet open: two overlays become one, not none.
    QVERIFY(chooseInOverlay(h.window.get(), QStringLiteral("OK")));
    QVERIFY(spinUntil([&] { return VeltrumOverlay::openIn(h.window.get()).size() == 1; }));
    QCOMPARE(sheet->selectedFeedChannel(), std::optional<QString>("news.ph"));
    // The adding state has to end on failure too, or the button would stay blocked and no second
    // try would be possible.
    QVERIFY(!sheet->adding());
    QVERIFY(h.sheetAction(QStringLiteral("add"))->isEnabled());
    QCOMPARE(named<VeltrumTextField>(sheet, QStringLiteral("feedAddress"))->text(),
             QStringLiteral("https://feeds.example/ph.xml"));
}

QTEST_MAIN(TestAddSourceSheet)
#include "test_add_source_sheet.moc"
