// The weekly patterns screen and its editor inside the shell, over the fake server.

#include <QFontMetrics>
#include <QTest>

#include "kit/veltrum_empty.h"
#include "kit/veltrum_nav_bar.h"
#include "kit/veltrum_select.h"
#include "kit/veltrum_switch.h"
#include "kit/veltrum_text_field.h"
#include "kit/veltrum_text.h"
#include "kit/veltrum_theme.h"
#include "state/app_commands.h"
#include "state/patterns_store.h"
#include "state/workspace_scope.h"
#include "ui/patterns/exception_card.h"
#include "ui/patterns/pattern_editor.h"
#include "ui/patterns/patterns_screen.h"
#include "ui/patterns/rule_card.h"
#include "ui/patterns/section_harness.h"
#include "ui/patterns/week_preview.h"
#include "ui/widgets/confirm_bar.h"
#include "support/ui_pictures.h"
#include "support/run_task.h"
#include "util/manila.h"

namespace {
// Drives the weekly patterns screen as a user would and checks what it shows and what it sends.
// The harness answers list calls from a list the test owns, so a test changes that list first and
// then causes the reload that should show it. Creates, updates and deletes stay open until the
// test takes the waiting call, checks its request and resolves or fails it. The screen swaps in
// another editor after a choice, save, reload or delete, so widgets are looked up again after such
// a step. The validation test needs no shell and works on an editor of its own.
epg::PatternRule rule(std::initializer_list<int> days, const char* start, int minutes, const char* title)
{
    epg::PatternRule r;
    // An empty day list is valid here: the replacement inside an exception is built that way,
    // since the exception's date already fixes the day.
    for (int d : days)
        r.add_days_of_week(d);
    r.set_start(start);
    r.set_duration_minutes(minutes);
    // An empty title leaves the map without an "en" entry instead of storing an empty string. The
    // pointer is read here, so it must not be null.
    if (*title)
        (*r.mutable_title())["en"] = title;
    return r;
}

// The id ends up in the label, so "Weekdays p1" and "Weekdays p2" tell two patterns apart on
// screen. Version 4 is what the delete test later expects to be sent back. The one rule runs
// Monday to Friday from 06:00 for 90 minutes, so to 07:30.
epg::Pattern weekdays(const char* id = "p1", qint64 version = 4)
{
    epg::Pattern p;
    p.set_id(id);
    p.set_channel_id("tv1");
    p.set_label(std::string("Weekdays ") + id);
    p.set_timezone("Asia/Manila");
    p.set_version(version);
    *p.add_rules() = rule({1, 2, 3, 4, 5}, "06:00", 90, "Morning News");
    return p;
}

// Replaces the field's text as typing would, so the editor hears of it.
void type(VeltrumTextField* field, const QString& text)
{
    QWidget* editor = field->editor();
    // Select all and erase first, or the keys would be added to the old text. With an empty text
    // no more keys follow, which leaves the field cleared.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClicks(editor, text);
}

// Null while the screen shows no editor. Don't keep the result over a step that replaces the
// editor.
PatternEditor* editorOf(const PatternsScreen* screen)
{
    return part<PatternEditor>(screen, u"editor"_qs);
}

// The empty state while it shows instead of the editor, else nullptr.
VeltrumEmpty* shownEmptyState(const PatternsScreen* screen)
{
    // Asks for visibility relative to the screen, so a widget that exists but is hidden counts as
    // absent.
    auto empty = part<VeltrumEmpty>(screen, u"emptyState"_qs);
    return empty && empty->isVisibleTo(screen) ? empty : nullptr;
}

// The cards in list order: the editor only ever adds them at the end.
QList<RuleCard*> ruleCards(const PatternEditor* editor)
{
    return editor->findChildren<RuleCard*>(u"rule"_qs);
}
QList<ExceptionCard*> exceptionCards(const PatternEditor* editor)
{
    return editor->findChildren<ExceptionCard*>(u"exception"_qs);
}

// Day 1 is Monday … 7 Sunday.
VeltrumButton* dayButton(const RuleCard* card, int day)
{
    return button(card, u"day%1"_qs.arg(day));
}

// Opens the screen with a scheduler by default, who may edit. Pass the viewer role to get the
// read-only screen.
struct PatternsHarness : SectionHarness {
    // Read anew at each list call, so a change shows after the next reload and not before.
    QList<epg::Pattern> patterns;
    // While true, list calls are left unanswered, so a test can look at the loading state and then
    // fail the call itself.
    bool holdList = false;

    explicit PatternsHarness(QList<console::Role> roles = {console::ROLE_SCHEDULER})
        : SectionHarness(roles)
    {
        // The handler keeps a pointer to this harness, so the harness must stay where it was built
        // and not be copied or moved.
        calls = [this](FakeCall& call) {
            if (call.name == QLatin1String("listPatterns") && !holdList) {
                // Answers with the asked channel's patterns alone. weekdays() puts its patterns on
                // tv1, so tv2 gets an empty list even while tv1 has some.
                QList<epg::Pattern> mine;
                for (const epg::Pattern& p : patterns)
                    if (QString::fromStdString(p.channel_id()) == call.args.at(0).toString())
                        mine.append(p);
                call.resolve(mine);
                return true;
            }
            return false;
        };
    }

    PatternsScreen* open(const QString& channel = QStringLiteral("tv1"))
    {
        auto screen = show<PatternsScreen>(Section::patterns, channel);
        // Waits for an editor or for an empty state that has finished loading. The result of the
        // wait is not passed on, so callers check for the editor themselves. Don't use this with
        // holdList set: neither condition comes true while the list is open.
        spinUntil([&] {
            return screen && (editorOf(screen) || (shownEmptyState(screen) && !shownEmptyState(screen)->isLoading()));
        });
        return screen;
    }
};
}  // namespace

class TestPatternsScreen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Ten narrow letters must take less room than ten wide ones. A font that draws each letter
        // at one width gives equal sums and fails here, and Qt Test then runs none of the test
        // functions.
        const QFontMetrics m(VeltrumText::uiFont(13));
        QVERIFY(m.horizontalAdvance(QStringLiteral("iiiiiiiiii")) < m.horizontalAdvance(QStringLiteral("WWWWWWWWWW")));
    }
    void chooserTitleAndSubtitle();
    void emptyChannelLandsInANewPattern();
    void validationMessages();
    void previewOfAWeekWithAnException();
    void cardsKeepTheirTextsAndReplacement();
    void createSelectsTheSavedPattern();
    void saveConflictOffersReload();
    void deleteAsksFirst();
    void unsavedEditsAreNotLostSilently();
    void readOnlyUser();
    void pictures();
};

// Follows the title, the count and the chooser through three lists: two patterns, one, and none on
// another channel.
void TestPatternsScreen::chooserTitleAndSubtitle()
{
    PatternsHarness h;
    epg::Pattern unnamed = weekdays("p2");
    unnamed.clear_label();
    h.patterns = {weekdays("p1"), unnamed};
    PatternsScreen* screen = h.open();
    QVERIFY(screen && editorOf(screen));
    auto navBar = part<VeltrumNavBar>(screen, u"navBar"_qs);
    QCOMPARE(navBar->titleLabel()->text(), QStringLiteral("Weekly patterns: TV One"));
    QCOMPARE(navBar->subtitleLabel()->text(), QStringLiteral("2 patterns"));
    // The first pattern shows; a pattern without a label is offered under its id.
    QCOMPARE(field(editorOf(screen), u"label"_qs)->text(), QStringLiteral("Weekdays p1"));
    QCOMPARE(part<VeltrumSelect>(screen, u"chooser"_qs)->shownText(), QStringLiteral("Weekdays p1"));
    screen->choose(QStringLiteral("p2"));
    QCOMPARE(part<VeltrumSelect>(screen, u"chooser"_qs)->shownText(), QStringLiteral("p2"));
    // The id stands in for the label in the chooser alone. The label field stays empty, so the id
    // is not taken over as text the user typed.
    QVERIFY(field(editorOf(screen), u"label"_qs)->text().isEmpty());

    // The chosen pattern vanishes (deleted elsewhere): the first one shows again.
    h.patterns = {weekdays("p1")};
    // p2 is gone from the list before this reload, so the screen can't keep its choice and falls
    // back to p1.
    run(h.app->context().stores->patterns()->reload(true));
    QCOMPARE(field(editorOf(screen), u"label"_qs)->text(), QStringLiteral("Weekdays p1"));
    QCOMPARE(navBar->subtitleLabel()->text(), QStringLiteral("1 pattern"));

    // A channel without a name is titled by its id.
    h.patterns = {};
    screen->pick(QStringLiteral("tv2"));
    // Waits for a new-pattern editor and not just for an editor, because the one showing p1 would
    // meet the weaker condition too early.
    QVERIFY(spinUntil([&] { return editorOf(screen) && editorOf(screen)->isNew(); }));
    QCOMPARE(navBar->titleLabel()->text(), QStringLiteral("Weekly patterns: tv2"));
    QCOMPARE(navBar->subtitleLabel()->text(), QStringLiteral("0 patterns"));
    // With no stored pattern there is nothing to choose from, so the chooser is absent and not
    // just empty.
    QVERIFY(!part<VeltrumSelect>(screen, u"chooser"_qs));
}

// Takes one screen through loading, a failed list and then a list that arrives empty. Failure and
// emptiness must look different: a failure shows its message, while an empty list opens a new
// pattern for a scheduler.
void TestPatternsScreen::emptyChannelLandsInANewPattern()
{
    PatternsHarness h;
    h.holdList = true;
    // Uses show() because open() would wait for the very answer that is being held back.
    auto screen = h.show<PatternsScreen>(Section::patterns, QStringLiteral("tv1"));
    auto list = h.waitFor(QStringLiteral("listPatterns"));
    QVERIFY(shownEmptyState(screen) && shownEmptyState(screen)->isLoading());
    list->fail(StatusCode::unavailable, QStringLiteral("Cannot reach the server (UNAVAILABLE)."));
    QVERIFY(spinUntil([&] { return !shownEmptyState(screen)->isLoading(); }));
    QCOMPARE(shownEmptyState(screen)->findChild<VeltrumLabel*>()->text(),
             QStringLiteral("Cannot reach the server (UNAVAILABLE)."));

    h.holdList = false;
    // The refresh is now answered with the harness's empty list, and the editor takes the place of
    // the error message.
    h.app->context().commands->run(Cmd::refresh);
    QVERIFY(spinUntil([&] { return editorOf(screen) != nullptr; }));
    PatternEditor* editor = editorOf(screen);
    QVERIFY(editor->isNew() && screen->creating());
    QCOMPARE(field(editor, u"timezone"_qs)->text(), QStringLiteral("Asia/Manila"));
    QCOMPARE(ruleCards(editor).size(), 0);
    QCOMPARE(button(editor, u"save"_qs)->label(), QStringLiteral("Create pattern"));
    QVERIFY(!button(editor, u"delete"_qs));
}

// Checks the editor's messages first on an empty pattern, then case by case from one good rule.
// The same list of problems feeds the banner, the save error and the decision whether to send.
void TestPatternsScreen::validationMessages()
{
    FakeApi api;
    PatternsStore store(&api);
    const auto makeEditor = [&] {
        auto editor = std::make_unique<PatternEditor>(&store, QStringLiteral("tv1"), std::nullopt, true,
                                                      QDateTime::currentDateTimeUtc());
        editor->resize(900, 1400);
        editor->show();
        return editor;
    };

    // Pressing Create at once: the first problem as the save error, three in the banner.
    auto editor = makeEditor();
    press(button(editor.get(), u"save"_qs));
    // The save error is the first problem, while the banner joins the problems with two spaces.
    QCOMPARE(editor->saveError(), QStringLiteral("Give the pattern a label."));
    QVERIFY(banner(editor.get(), u"saveError"_qs)->isVisibleTo(editor.get()));
    QCOMPARE(bannerText(banner(editor.get(), u"problems"_qs)),
             QStringLiteral("Give the pattern a label.  Add at least one rule."));
    type(field(editor.get(), u"label"_qs), QStringLiteral("Regular week"));
    editor->addRule();
    editor->addRule();
    type(field(ruleCards(editor.get()).at(1), u"start"_qs), QStringLiteral("6:0"));
    // Problems come in rule order, and within a rule the start comes before the title. The label
    // problem is gone because the label was typed above.
    QCOMPARE(bannerText(banner(editor.get(), u"problems"_qs)),
             QStringLiteral("Rule 1: the English title is empty.  Rule 2: the start must look like 06:00.  "
                            "Rule 2: the English title is empty."));

    // The edit is made on a valid editor, and problems is the complete list expected afterwards,
    // in order. An empty list means that the pattern can be saved.
    struct Case {
        const char* name;
        std::function<void(PatternEditor*)> edit;
        QStringList problems;
    };
    const auto card = [](PatternEditor* e) { return ruleCards(e).at(0); };
    // The added rule has the same days and times as the first until its start is typed. Rule 1
    // runs from 06:00 to 07:00, so a start of 06:30 overlaps it while 07:00 only touches its end
    // and is allowed.
    const auto second = [](PatternEditor* e, const char* start) {
        e->addRule();
        type(field(ruleCards(e).at(1), u"start"_qs), QString::fromLatin1(start));
        type(field(ruleCards(e).at(1), u"title"_qs), QStringLiteral("Cartoons"));
    };
    // Several cases sit right at a limit: 24:00 is refused as a start, 721 is one minute over the
    // longest duration, and 30 February has the right form but is no real date.
    const Case cases[] = {
        {"a good pattern", [](PatternEditor*) {}, {}},
        {"start of 24:00",
         [&](PatternEditor* e) { type(field(card(e), u"start"_qs), "24:00"); },
         {"Rule 1: the start must look like 06:00."}},
        {"empty start",
         [&](PatternEditor* e) { type(field(card(e), u"start"_qs), ""); },
         {"Rule 1: the start must look like 06:00."}},
        {"duration not a number",
         [&](PatternEditor* e) { type(field(card(e), u"duration"_qs), "1h"); },
         {"Rule 1: the duration must be 1 to 720 minutes."}},
        {"duration of 721",
         [&](PatternEditor* e) { type(field(card(e), u"duration"_qs), "721"); },
         {"Rule 1: the duration must be 1 to 720 minutes."}},
        {"no day",
         [&](PatternEditor* e) {
             // A new rule starts with Monday to Friday on, so pressing these five turns them off
             // and leaves no day.
             for (int day = 1; day <= 5; ++day)
                 press(dayButton(card(e), day));
         },
         {"Rule 1: choose at least one day."}},
        {"blank title",
         [&](PatternEditor* e) { type(field(card(e), u"title"_qs), "   "); },
         {"Rule 1: the English title is empty."}},
        {"overlapping rules", [&](PatternEditor* e) { second(e, "06:30"); }, {"Rules 1 and 2 overlap."}},
        {"touching rules", [&](PatternEditor* e) { second(e, "07:00"); }, {}},
        {"valid from not in the calendar",
         [&](PatternEditor* e) { type(field(e, u"validFrom"_qs), "2026-02-30"); },
         {"\"2026-02-30\" is not a date (use 2026-12-25)."}},
        {"both bounds wrong",
         [&](PatternEditor* e) {
             // Both bounds are reported, "valid from" first, so one wrong date doesn't hide the
             // other.
             type(field(e, u"validFrom"_qs), "tomorrow");
             type(field(e, u"validTo"_qs), "2026-13-01");
         },
         {"\"tomorrow\" is not a date (use 2026-12-25).", "\"2026-13-01\" is not a date (use 2026-12-25)."}},
        {"exception date",
         [&](PatternEditor* e) {
             e->addException();
             type(field(exceptionCards(e).at(0), u"date"_qs), "25/12");
         },
         {"Exception \"25/12\" is not a date (use 2026-12-25)."}},
        {"blank label", [&](PatternEditor* e) { type(field(e, u"label"_qs), "  "); }, {"Give the pattern a label."}},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh editor with one good rule.
        editor = makeEditor();
        type(field(editor.get(), u"label"_qs), QStringLiteral("Regular week"));
        editor->addRule();
        type(field(card(editor.get()), u"title"_qs), QStringLiteral("Morning News"));
        // The editor is valid up to here, so whatever problems() returns below comes from this
        // edit.
        c.edit(editor.get());
        QVERIFY2(editor->problems() == c.problems, qPrintable(QString::fromLatin1(c.name) + QStringLiteral(": ")
                                                              + editor->problems().join(QStringLiteral(" | "))));
        QCOMPARE(banner(editor.get(), u"problems"_qs)->isVisibleTo(editor.get()), !c.problems.isEmpty());
        // Return saves; nothing reaches the server while there are problems.
        const int sent = api.count(QStringLiteral("createPattern"));
        QTest::keyClick(field(editor.get(), u"label"_qs)->editor(), Qt::Key_Return);
        // value(0) gives an empty string for an empty list, so a good case expects no save error.
        QCOMPARE(editor->saveError(), c.problems.value(0));
        // The fake API is shared by the cases and its count keeps growing, so the check is against
        // the count taken just before Return.
        QCOMPARE(api.count(QStringLiteral("createPattern")), sent + (c.problems.isEmpty() ? 1 : 0));
        // Answers the create with its own request, so no call is still open when the next case
        // replaces the editor. Cases with problems have no call waiting and skip this.
        if (auto create = api.next(QStringLiteral("createPattern")))
            create->resolve(std::any_cast<epg::Pattern>(create->request));
    }
}

// One week covers the kinds of day: Monday has the plain rule, Wednesday a replacement, Thursday
// is off, Friday has two rules, and the weekend is empty.
void TestPatternsScreen::previewOfAWeekWithAnException()
{
    PatternsHarness h;
    const QDateTime monday = manila::manilaWeekStart(h.session()->now());
    // The date has to be read in Manila time. Midnight there is 16:00 UTC the day before, so the
    // UTC date of this moment would be a Sunday.
    const QDate mondayDate = manila::toManila(monday).date();
    epg::Pattern p = weekdays();
    *p.add_rules() = rule({5}, "23:00", 120, "Late Movie");
    epg::PatternException* special = p.add_exceptions();
    special->set_date(mondayDate.addDays(2).toString(Qt::ISODate).toStdString());
    *special->mutable_replacement() = rule({}, "08:00", 30, "Holiday Special");
    // An exception without a replacement: Thursday, three days after Monday, loses its programme
    // and gets nothing instead.
    p.add_exceptions()->set_date(mondayDate.addDays(3).toString(Qt::ISODate).toStdString());
    h.patterns = {p};
    PatternEditor* editor = editorOf(h.open());
    QVERIFY(editor);

    QCOMPARE(part<VeltrumLabel>(editor, u"weekCaption"_qs)->text(),
             QStringLiteral("Week of ") + manila::fmtDayShort(monday));
    auto preview = part<WeekPreview>(editor, u"weekPreview"_qs);
    const QList<PreviewDay>& days = preview->days();
    QCOMPARE(days.size(), 7);
    // Day and month carry no leading zeros, so the fifth of March reads "Mon 5/3".
    QCOMPARE(days.at(0).label, QStringLiteral("Mon ") + QString::number(mondayDate.day()) + QLatin1Char('/')
                                   + QString::number(mondayDate.month()));
    QCOMPARE(days.at(0).lines, (QList<PreviewDay::Line>{{"06:00 - 07:30  Morning News", false}}));
    // The replacement takes over the whole day. Morning News is gone from Wednesday, and the true
    // flag marks the line as a one-off.
    QCOMPARE(days.at(2).lines, (QList<PreviewDay::Line>{{"08:00 - 08:30  Holiday Special  (one-off)", true}}));
    QVERIFY(days.at(3).lines.isEmpty());
    // 23:00 plus 120 minutes ends at 01:00 on Saturday. The programme is listed under the day it
    // starts, which is why Saturday is expected to be empty below.
    QCOMPARE(days.at(4).lines,
             (QList<PreviewDay::Line>{{"06:00 - 07:30  Morning News", false}, {"23:00 - 01:00  Late Movie", false}}));
    QVERIFY(days.at(5).lines.isEmpty() && days.at(6).lines.isEmpty());

    // The next week has no exception; typing follows into the preview at once.
    press(button(editor, u"nextWeek"_qs));
    QCOMPARE(editor->weekStart(), monday.addDays(7));
    // The exception belongs to one date, so a week later Wednesday has its regular Morning News
    // back.
    QCOMPARE(preview->days().at(2).lines.size(), 1);
    QVERIFY(!preview->days().at(2).lines.at(0).oneOff);
    type(field(ruleCards(editor).at(0), u"title"_qs), QStringLiteral("News at Six"));
    QCOMPARE(preview->days().at(0).lines.at(0).text, QStringLiteral("06:00 - 07:30  News at Six"));
    press(button(editor, u"previousWeek"_qs));
    QCOMPARE(editor->weekStart(), monday);
}

// Each card holds its own texts, while the headers and the draft follow the card's place in the
// list. Removing a card must therefore renumber the rest without mixing up what was typed.
void TestPatternsScreen::cardsKeepTheirTextsAndReplacement()
{
    PatternsHarness h;
    PatternEditor* editor = editorOf(h.open());
    for (int i = 0; i < 3; ++i) {
        editor->addRule();
        type(field(ruleCards(editor).at(i), u"title"_qs), QStringLiteral("Title %1").arg(i + 1));
    }
    press(button(ruleCards(editor).at(0), u"remove"_qs));
    QCOMPARE(ruleCards(editor).size(), 2);
    QCOMPARE(field(ruleCards(editor).at(0), u"title"_qs)->text(), QStringLiteral("Title 2"));
    QCOMPARE(part<VeltrumLabel>(ruleCards(editor).at(0), u"header"_qs)->text(), QStringLiteral("Rule 1"));
    QCOMPARE(part<VeltrumLabel>(ruleCards(editor).at(1), u"header"_qs)->text(), QStringLiteral("Rule 2"));
    // Draft rules count from 0 and headers from 1, so index 1 is the card headed "Rule 2", which
    // was added third.
    QCOMPARE(editor->draft().rules(1).title().at("en"), "Title 3");

    editor->addException();
    ExceptionCard* ex = exceptionCards(editor).at(0);
    // The spaces around the date are deliberate: the draft is expected to hold it trimmed.
    type(field(ex, u"date"_qs), QStringLiteral(" 2026-12-25 "));
    QVERIFY(part<VeltrumLabel>(ex, u"dayOff"_qs)->isVisibleTo(ex));
    QTest::mouseClick(part<VeltrumSwitch>(ex, u"replace"_qs), Qt::LeftButton);
    type(field(ex, u"start"_qs), QStringLiteral("20:00"));
    type(field(ex, u"duration"_qs), QStringLiteral("45"));
    type(field(ex, u"title"_qs), QStringLiteral("Noche Buena"));
    // Switching the replacement off takes it out of the draft but not out of the card's fields.
    // Switching it on again below brings back 20:00, 45 minutes and the title without typing.
    QTest::mouseClick(part<VeltrumSwitch>(ex, u"replace"_qs), Qt::LeftButton);
    QVERIFY(!editor->draft().exceptions(0).has_replacement());
    QCOMPARE(editor->draft().exceptions(0).date(), "2026-12-25");
    QTest::mouseClick(part<VeltrumSwitch>(ex, u"replace"_qs), Qt::LeftButton);
    const epg::PatternRule replacement = editor->draft().exceptions(0).replacement();
    QCOMPARE(replacement.start(), "20:00");
    QCOMPARE(replacement.duration_minutes(), 45);
    QCOMPARE(replacement.title().at("en"), "Noche Buena");

    // Clearing the time zone saves Manila's.
    type(field(editor, u"timezone"_qs), QString());
    QCOMPARE(editor->draft().timezone(), "Asia/Manila");
}

// Follows a create from the typed fields to the request, and from the server's answer to the
// editor of the stored pattern.
void TestPatternsScreen::createSelectsTheSavedPattern()
{
    PatternsHarness h;
    PatternsScreen* screen = h.open();
    PatternEditor* editor = editorOf(screen);
    type(field(editor, u"label"_qs), QStringLiteral("Regular week"));
    press(button(editor, u"addRule"_qs));
    type(field(ruleCards(editor).at(0), u"title"_qs), QStringLiteral("Morning News"));
    press(button(editor, u"save"_qs));
    auto create = h.waitFor(QStringLiteral("createPattern"));
    QVERIFY(button(editor, u"save"_qs)->isBusy());
    epg::Pattern sent = std::any_cast<epg::Pattern>(create->request);
    QCOMPARE(sent.channel_id(), "tv1");
    // Start, duration and days were not touched, so these are the values that a newly added rule
    // begins with.
    QCOMPARE(sent.rules(0).start(), "06:00");
    QCOMPARE(sent.rules(0).duration_minutes(), 60);
    QCOMPARE(sent.rules(0).days_of_week_size(), 5);
    epg::Pattern stored = sent;
    stored.set_id("p9");
    stored.set_version(1);
    // Must be in place before the create is resolved, because the saved pattern is then looked for
    // in the list. p1 stands first on purpose: landing on p9 shows that the saved pattern was
    // selected and not simply the first.
    h.patterns = {weekdays("p1"), stored};
    create->resolve(stored);

    // The editor for the new pattern is still there at first, so the wait is for one that is no
    // longer new.
    QVERIFY(spinUntil([&] { return editorOf(screen) && !editorOf(screen)->isNew(); }));
    QCOMPARE(bannerText(banner(screen, u"note"_qs)), QStringLiteral("Saved."));
    QVERIFY(banner(screen, u"note"_qs)->isVisibleTo(screen));
    QCOMPARE(part<VeltrumSelect>(screen, u"chooser"_qs)->value().toString(), QStringLiteral("p9"));
    QCOMPARE(field(editorOf(screen), u"label"_qs)->text(), QStringLiteral("Regular week"));
    QCOMPARE(button(editorOf(screen), u"save"_qs)->label(), QStringLiteral("Save"));

    // New pattern from the command: a fresh editor, the note goes.
    h.app->context().commands->run(Cmd::newItem);
    QVERIFY(editorOf(screen)->isNew());
    QVERIFY(!banner(screen, u"note"_qs)->isVisibleTo(screen));
}

// Fails two updates with "aborted" and answers the question once each way. Keeping the edit must
// leave the same editor object in place, while reloading must replace it.
void TestPatternsScreen::saveConflictOffersReload()
{
    PatternsHarness h;
    h.patterns = {weekdays("p1", 4)};
    PatternsScreen* screen = h.open();
    PatternEditor* editor = editorOf(screen);
    type(field(editor, u"label"_qs), QStringLiteral("My edit"));

    // "Keep editing" keeps the edit in place.
    press(button(editor, u"save"_qs));
    auto update = h.waitFor(QStringLiteral("updatePattern"));
    // The update carries the version that was loaded, so the server can tell that the pattern has
    // changed since.
    QCOMPARE(update->args, QVariantList{qint64(4)});
    update->fail(StatusCode::aborted, QStringLiteral("Pattern was changed by someone else."));
    QVERIFY(h.answerDialog(QStringLiteral("Keep editing")));
    QVERIFY(spinUntil([&] { return !editor->busy(); }));
    QCOMPARE(editorOf(screen), editor);
    QCOMPARE(field(editor, u"label"_qs)->text(), QStringLiteral("My edit"));

    // Reload brings the newer version and a fresh editor with it.
    press(button(editor, u"save"_qs));
    h.waitFor(QStringLiteral("updatePattern"))
        ->fail(StatusCode::aborted, QStringLiteral("Pattern was changed by someone else."));
    QVERIFY(spinUntil(
        [&] { return h.dialogText().startsWith(QStringLiteral("This pattern was changed by someone else")); }));
    // Version 5 has to be in the list before "Reload" is answered, or the screen would fetch
    // version 4 again.
    h.patterns = {weekdays("p1", 5)};
    QVERIFY(h.answerDialog(QStringLiteral("Reload")));
    // The old pointer is compared here and not followed, since its editor may be gone by now.
    QVERIFY(spinUntil([&] { return editorOf(screen) != editor; }));
    QCOMPARE(field(editorOf(screen), u"label"_qs)->text(), QStringLiteral("Weekdays p1"));
    QCOMPARE(editorOf(screen)->draft().version(), 5);
}

// Deletes the second pattern, so that the arguments show which one was meant and the screen has p1
// to fall back to.
void TestPatternsScreen::deleteAsksFirst()
{
    PatternsHarness h;
    h.patterns = {weekdays("p1"), weekdays("p2")};
    PatternsScreen* screen = h.open();
    screen->choose(QStringLiteral("p2"));
    PatternEditor* editor = editorOf(screen);
    press(button(editor, u"delete"_qs));
    auto confirm = part<ConfirmBar>(editor, u"confirm"_qs);
    QVERIFY(confirm->isVisibleTo(editor));
    QCOMPARE(bannerText(confirm->banner()),
             QStringLiteral("Delete this pattern? The programmes it makes leave the guide."));
    press(confirm->actionButton());
    auto remove = h.waitFor(QStringLiteral("deletePattern"));
    QCOMPARE(remove->args, (QVariantList{QStringLiteral("p2"), qint64(4)}));
    // While the delete is under way the bar is busy and can't be cancelled, as the request has
    // already been sent.
    QVERIFY(confirm->isBusy() && !confirm->cancelButton()->isEnabled());
    h.patterns = {weekdays("p1")};
    remove->resolve();
    QVERIFY(spinUntil([&] { return editorOf(screen) != editor; }));
    QCOMPARE(field(editorOf(screen), u"label"_qs)->text(), QStringLiteral("Weekdays p1"));
    QCOMPARE(bannerText(banner(screen, u"note"_qs)), QStringLiteral("Pattern deleted."));
}

// Tries the ways out of an editor: choosing another pattern, Escape and changing the channel. With
// nothing typed the switch is immediate, and with something typed a question comes first.
void TestPatternsScreen::unsavedEditsAreNotLostSilently()
{
    PatternsHarness h;
    h.patterns = {weekdays("p1"), weekdays("p2")};
    PatternsScreen* screen = h.open();
    PatternEditor* editor = editorOf(screen);
    // Untouched: another pattern opens at once.
    screen->choose(QStringLiteral("p2"));
    QVERIFY(editorOf(screen) != editor);
    editor = editorOf(screen);

    type(field(ruleCards(editor).at(0), u"title"_qs), QStringLiteral("Typed"));
    screen->choose(QStringLiteral("p1"));
    QVERIFY(h.answerDialog(QStringLiteral("Keep editing")));
    // Nothing is expected to happen, so there is no condition to wait for. The pause gives a late
    // switch time to show itself before the checks.
    QTest::qWait(50);
    QCOMPARE(editorOf(screen), editor);
    QCOMPARE(field(ruleCards(editor).at(0), u"title"_qs)->text(), QStringLiteral("Typed"));

    // Escape asks too; Discard opens the pattern as stored.
    QTest::keyClick(field(editor, u"label"_qs)->editor(), Qt::Key_Escape);
    QVERIFY(h.answerDialog(QStringLiteral("Discard")));
    QVERIFY(spinUntil([&] { return editorOf(screen) != editor; }));
    QCOMPARE(field(ruleCards(editorOf(screen)).at(0), u"title"_qs)->text(), QStringLiteral("Morning News"));
    // Discarding after Escape stays on p2 with its stored texts. It does not carry out the earlier
    // move to p1, which "Keep editing" had dropped.
    QCOMPARE(editorOf(screen)->draft().id(), "p2");

    // A new pattern with something typed, left by picking another channel.
    screen->newPattern();
    type(field(editorOf(screen), u"label"_qs), QStringLiteral("Draft"));
    screen->pick(QStringLiteral("tv2"));
    QVERIFY(h.answerDialog(QStringLiteral("Discard")));
    // The channel changes after the question is answered, so this waits for it instead of checking
    // at once.
    QVERIFY(spinUntil([&] { return h.app->context().navigation->channelId() == QStringLiteral("tv2"); }));
}

// A viewer gets a message where a scheduler gets a new pattern, and a disabled editor once a
// pattern exists.
void TestPatternsScreen::readOnlyUser()
{
    PatternsHarness h({console::ROLE_VIEWER});
    PatternsScreen* screen = h.open();
    QVERIFY(!editorOf(screen) && !button(screen, u"new"_qs));
    QCOMPARE(shownEmptyState(screen)->findChild<VeltrumLabel*>()->text(),
             QStringLiteral("This channel has no weekly pattern."));
    // The command can be run without the button, so it must also open no editor for a viewer.
    h.app->context().commands->run(Cmd::newItem);
    QVERIFY(!editorOf(screen));

    epg::Pattern p = weekdays();
    p.add_exceptions()->set_date("2026-12-25");
    h.patterns = {p};
    h.app->context().commands->run(Cmd::refresh);
    QVERIFY(spinUntil([&] { return editorOf(screen) != nullptr; }));
    PatternEditor* editor = editorOf(screen);
    QVERIFY(!field(editor, u"label"_qs)->isEnabled() && !field(ruleCards(editor).at(0), u"title"_qs)->isEnabled());
    QVERIFY(!dayButton(ruleCards(editor).at(0), 1)->isEnabled());
    // The card's remove button exists but is hidden, while the editor's own buttons checked below
    // are not created at all.
    QVERIFY(!button(ruleCards(editor).at(0), u"remove"_qs)->isVisibleTo(editor));
    QVERIFY(!button(editor, u"addRule"_qs) && !button(editor, u"addException"_qs) && !button(editor, u"save"_qs)
            && !button(editor, u"delete"_qs));
    QVERIFY(part(editor, u"readOnly"_qs) && !banner(editor, u"problems"_qs)->isVisibleTo(editor));
}

// Saves a picture of a filled editor and of a new pattern with its messages, in light and in dark.
void TestPatternsScreen::pictures()
{
    for (const bool dark : {false, true}) {
        // Set before the harness is built, so the widgets are created under this brightness. The
        // setting belongs to a shared theme object and outlives the harness, which is why it is
        // cleared after the loop.
        VeltrumTheme::instance()->setForcedBrightness(dark ? VeltrumBrightness::dark : VeltrumBrightness::light);
        PatternsHarness h;
        epg::Pattern p = weekdays();
        *p.add_rules() = rule({6, 7}, "20:00", 120, "Weekend Movie");
        epg::PatternException* ex = p.add_exceptions();
        ex->set_date(manila::toManila(manila::manilaWeekStart(h.session()->now()))
                         .date()
                         .addDays(2)
                         .toString(Qt::ISODate)
                         .toStdString());
        *ex->mutable_replacement() = rule({}, "08:00", 30, "Holiday Special");
        h.patterns = {p};
        PatternsScreen* screen = h.open();
        QVERIFY(editorOf(screen));
        const QString suffix = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        const QString path =
            testsupport::saveUiPicture(h.window.get(), QStringLiteral("patterns"), QStringLiteral("editor") + suffix);
        QVERIFY(!path.isEmpty());
        QVERIFY(testsupport::showsText(QImage(path), 20));
        screen->newPattern();
        // Saving an empty pattern is refused, which puts the messages into the picture.
        press(button(editorOf(screen), u"save"_qs));
        QVERIFY(!testsupport::saveUiPicture(h.window.get(), QStringLiteral("patterns"), QStringLiteral("new") + suffix)
                     .isEmpty());
    }
    VeltrumTheme::instance()->setForcedBrightness(std::nullopt);
}

QTEST_MAIN(TestPatternsScreen)
#include "test_patterns_screen.moc"
