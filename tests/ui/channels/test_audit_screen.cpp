// The audit screen over an audit store fed by the fake API.

#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include "kit/veltrum_banner.h"
#include "kit/veltrum_button.h"
#include "kit/veltrum_label.h"
#include "kit/veltrum_line_edit.h"
#include "kit/veltrum_nav_bar.h"
#include "kit/veltrum_select.h"
#include "kit/veltrum_table.h"
#include "kit/veltrum_text.h"
#include "kit/veltrum_text_field.h"
#include "kit/veltrum_theme.h"
#include "state/app_commands.h"
#include "state/audit_store.h"
#include "ui/audit/audit_screen.h"
#include "ui/audit/json_text.h"
#include "ui/channels/channel_fixtures.h"
#include "ui/widgets/banner_box.h"

namespace {
// Drives the audit screen with mouse and keys over an AuditStore whose API is faked. entry and
// page build the server's answers, and Screen ties the fake API, the store, the commands and the
// widget together. While `answer` is true, a listAudit call is answered at once; a test that wants
// to look at a request under way turns it off, takes the waiting call with api.next and resolves
// or fails it by hand. Answers reach the store through the event loop, so the tests turn it until
// the store reports the new state before they read the widgets.
epg::AuditEntry entry(qint64 id, const char* action = "set_mode", const char* detail = "")
{
    epg::AuditEntry e;
    e.set_id(id);
    e.set_user("ana");
    e.set_action(action);
    e.set_object_type("channel");
    e.set_object_id("ch1");
    e.set_detail_json(detail);
    // The remainder is taken first, so the time stays within a day of the base even for an id like
    // 2^53 + 1. For small ids a higher id is a later time: entry 250 is 150 s newer than entry
    // 100.
    e.mutable_time()->set_seconds(1'790'000'000 + id % 86'400);
    return e;
}

// The server's pages over `total` entries, newest first, 100 a page; the token names the
// offset of the next page.
epg::ListAuditResponse page(int total, const QString& token)
{
    // With 250 entries, an empty token gives ids 250 to 151 and the next token "100"; "100" gives
    // 150 to 51 and "200"; "200" gives the last 50 and no token.
    const int from = token.isEmpty() ? 0 : token.toInt();
    epg::ListAuditResponse response;
    for (int i = from; i < std::min(total, from + AuditStore::pageSize); ++i)
        *response.add_entries() = entry(total - i);
    // Strictly less: with 200 entries the page at offset 100 ends exactly at the total and must
    // carry no token, or the screen would offer a further page that is empty.
    if (from + AuditStore::pageSize < total)
        response.set_next_page_token(std::to_string(from + AuditStore::pageSize));
    return response;
}

// The members depend on their order. They are destroyed from the bottom up, so the widget goes
// before the commands and the store it points to, and the store before the API. The responder
// captures `this`, so a Screen has to stay where it was built.
struct Screen {
    FakeApi api;
    AuditStore store{&api};
    AppCommands commands;
    std::unique_ptr<AuditScreen> screen;
    // Read anew for each answered listAudit call, as the responder captures the struct and not the
    // number.
    int total = 250;
    bool answer = true;

    Screen()
    {
        // Set before the screen is built, because building it already asks for the first page. The
        // call's first argument is the page token.
        api.responder = [this](FakeCall& call) {
            if (answer && call.name == QLatin1String("listAudit"))
                call.resolve(page(total, call.args.first().toString()));
        };
        screen = std::make_unique<AuditScreen>(&store, &commands);
        screen->resize(1200, 700);
        screen->show();
        // Qt gives keyboard focus within the active window, which the tests that type into fields
        // rely on.
        QApplication::setActiveWindow(screen.get());
        QTest::qWaitForWindowExposed(screen.get());
    }
    epg::ListAuditRequest lastRequest() const
    {
        // Takes the newest call of whatever name. The cast throws if that call was not a
        // listAudit, so use it right after a step that sends one.
        return std::any_cast<epg::ListAuditRequest>(api.calls.back()->request);
    }
    // isVisibleTo asks whether the button is hidden relative to the screen, so the answer does not
    // hang on the state of the window itself.
    bool loadMoreShown() const { return screen->findChild<VeltrumButton*>(u"loadMore"_qs)->isVisibleTo(screen.get()); }
};
}  // namespace

// QtTest runs each private slot as a test; each builds its own Screen, so filters and loaded pages
// do not leak from one to the next.
class TestAuditScreen : public QObject {
    Q_OBJECT

private slots:
    // Follows 250 entries through three pages, with 100, 200 and then 250 rows. The last page has
    // no token, which is what takes Load more away.
    void pagesUntilTheLastOne()
    {
        Screen s;
        QVERIFY(turnUntil([&] { return s.store.loaded(); }));
        QCOMPARE(s.screen->findChild<VeltrumTable*>(u"table"_qs)->displayKeys().size(), 100);
        QCOMPARE(s.screen->findChild<VeltrumTable*>(u"table"_qs)->displayKeys().first(),
                 QStringLiteral("250"));  // newest first
        QCOMPARE(s.screen->findChild<VeltrumNavBar*>(u"navBar"_qs)->subtitleLabel()->text(),
                 QStringLiteral("100 entries loaded"));
        QVERIFY(s.loadMoreShown());

        // A press while a page is on its way asks for nothing more.
        s.answer = false;
        QTest::mouseClick(s.screen->findChild<VeltrumButton*>(u"loadMore"_qs), Qt::LeftButton);
        QVERIFY(s.screen->findChild<VeltrumButton*>(u"loadMore"_qs)->isBusy());
        QTest::mouseClick(s.screen->findChild<VeltrumButton*>(u"loadMore"_qs), Qt::LeftButton);
        // One call for the first page and one for the first press; the second press on the busy
        // button added none.
        QCOMPARE(s.api.count("listAudit"), 2);
        s.api.next("listAudit")->resolve(page(s.total, QStringLiteral("100")));
        QVERIFY(turnUntil([&] { return !s.store.loading(); }));
        QCOMPARE(s.screen->findChild<VeltrumTable*>(u"table"_qs)->displayKeys().size(), 200);

        // The responder takes over again, so the third page, from token "200", needs no answer by
        // hand.
        s.answer = true;
        QTest::mouseClick(s.screen->findChild<VeltrumButton*>(u"loadMore"_qs), Qt::LeftButton);
        QVERIFY(turnUntil([&] { return s.store.entries().size() == 250; }));
        QCOMPARE(s.screen->findChild<VeltrumTable*>(u"table"_qs)->displayKeys().size(), 250);
        QVERIFY(!s.loadMoreShown());
        QCOMPARE(s.screen->findChild<VeltrumNavBar*>(u"navBar"_qs)->subtitleLabel()->text(),
                 QStringLiteral("250 entries loaded"));
    }

    // A further page that fails must leave the loaded rows and the place in the list alone, so
    // that pressing Load more again asks for the same page.
    void failedFurtherPageCanBeAskedAgain()
    {
        Screen s;
        QVERIFY(turnUntil([&] { return s.store.loaded(); }));
        s.answer = false;
        QTest::mouseClick(s.screen->findChild<VeltrumButton*>(u"loadMore"_qs), Qt::LeftButton);
        s.api.next("listAudit")->fail(StatusCode::unavailable, QStringLiteral("The server cannot be reached."));
        QVERIFY(turnUntil([&] { return !s.store.loading(); }));
        QVERIFY(s.screen->findChild<BannerBox*>(u"error"_qs)->banner()->isVisibleTo(s.screen.get()));
        QCOMPARE(s.screen->findChild<VeltrumTable*>(u"table"_qs)->displayKeys().size(), 100);
        QVERIFY(s.loadMoreShown());
        s.answer = true;
        QTest::mouseClick(s.screen->findChild<VeltrumButton*>(u"loadMore"_qs), Qt::LeftButton);
        QVERIFY(turnUntil([&] { return s.store.entries().size() == 200; }));
        // The token is still "100": the failure did not move it on, so the retry fills the gap
        // from 100 to 200 rows without skipping a page.
        QCOMPARE(QString::fromStdString(s.lastRequest().page_token()), QStringLiteral("100"));
    }

    // Counts the listAudit calls after each step to tell the inputs that apply at once from those
    // that wait.
    void filtersApply()
    {
        Screen s;
        QVERIFY(turnUntil([&] { return s.store.loaded(); }));
        const QString typeLabel = s.screen->findChild<VeltrumSelect*>(u"objectType"_qs)->shownText();
        QCOMPARE(typeLabel, QStringLiteral("Any object"));

        // Return in a text field applies; blanks are trimmed in the request, not the field.
        QWidget* user = s.screen->findChild<VeltrumTextField*>(u"user"_qs)->editor();
        QTest::keyClicks(user, QStringLiteral("  ana  "));
        // Still the call for the first page: typing alone sends nothing.
        QCOMPARE(s.api.count("listAudit"), 1);
        QTest::keyClick(user, Qt::Key_Return);
        QCOMPARE(s.api.count("listAudit"), 2);
        QCOMPARE(QString::fromStdString(s.lastRequest().user()), QStringLiteral("ana"));
        // New filters start from the first page, as a token names an offset in the list of the old
        // ones.
        QCOMPARE(QString::fromStdString(s.lastRequest().page_token()), QStringLiteral(""));
        QCOMPARE(s.screen->findChild<VeltrumTextField*>(u"user"_qs)->text(), QStringLiteral("  ana  "));

        // An object type applies at once.
        QTest::mouseClick(s.screen->findChild<VeltrumSelect*>(u"objectType"_qs), Qt::LeftButton);
        // Index 6 counts from 0, so this is the seventh row. The 9 has to match the menu's real
        // row count, since chooseMenuRow divides the height by it.
        QVERIFY(chooseMenuRow(s.screen.get(), 6, 9));
        QCOMPARE(s.api.count("listAudit"), 3);
        QCOMPARE(QString::fromStdString(s.lastRequest().object_type()), QStringLiteral("batch"));
        QCOMPARE(QString::fromStdString(s.lastRequest().user()), QStringLiteral("ana"));
        QCOMPARE(s.screen->findChild<VeltrumSelect*>(u"objectType"_qs)->shownText(), QStringLiteral("Import batch"));

        // The object id waits for Apply.
        QTest::keyClicks(s.screen->findChild<VeltrumTextField*>(u"objectId"_qs)->editor(), QStringLiteral(" 42 "));
        QCOMPARE(s.api.count("listAudit"), 3);
        QTest::mouseClick(s.screen->findChild<VeltrumButton*>(u"apply"_qs), Qt::LeftButton);
        QCOMPARE(QString::fromStdString(s.lastRequest().object_id()), QStringLiteral("42"));
        QCOMPARE(s.lastRequest().page_size(), 100);

        // Refresh, from the menu or the button, applies the same way.
        QTest::qWait(20);
        QVERIFY(s.commands.run(Cmd::refresh));
        // The five calls are the first page, Return, the object type, Apply and this refresh.
        QCOMPARE(s.api.count("listAudit"), 5);
        QCOMPARE(QString::fromStdString(s.lastRequest().object_type()), QStringLiteral("batch"));
        // The command has to go with the screen, or the menu would still offer a refresh that has
        // no screen behind it.
        s.screen.reset();
        QVERIFY(!s.commands.has(Cmd::refresh));

        // Entering the section again shows the filters the store keeps and sends.
        s.screen = std::make_unique<AuditScreen>(&s.store, &s.commands);
        QCOMPARE(s.screen->findChild<VeltrumTextField*>(u"user"_qs)->text(), QStringLiteral("  ana  "));
        QCOMPARE(s.screen->findChild<VeltrumSelect*>(u"objectType"_qs)->shownText(), QStringLiteral("Import batch"));
        QCOMPARE(s.screen->findChild<VeltrumTextField*>(u"objectId"_qs)->text(), QStringLiteral(" 42 "));
    }

    // New filters while a further page of the old ones is on its way: that page is
    // dropped, and Load more stays busy until the new first page is in.
    void reloadDuringLoadMoreDropsTheOldPage()
    {
        Screen s;
        QVERIFY(turnUntil([&] { return s.store.loaded(); }));
        s.answer = false;
        QTest::mouseClick(s.screen->findChild<VeltrumButton*>(u"loadMore"_qs), Qt::LeftButton);
        // Taken before the filters change, so the test still holds the old call and can answer it
        // after the new one has been sent.
        const auto oldPage = s.api.next("listAudit");
        QTest::keyClicks(s.screen->findChild<VeltrumTextField*>(u"user"_qs)->editor(), QStringLiteral("ben"));
        QTest::keyClick(s.screen->findChild<VeltrumTextField*>(u"user"_qs)->editor(), Qt::Key_Return);
        oldPage->resolve(page(s.total, QStringLiteral("100")));
        QTest::qWait(20);
        QVERIFY(s.store.loading());
        QVERIFY(s.screen->findChild<VeltrumButton*>(u"loadMore"_qs)->isBusy());
        // Still the old first page; 200 here would mean the late page had been appended.
        QCOMPARE(s.store.entries().size(), 100);
        s.api.next("listAudit")->resolve(page(30, QString()));
        QVERIFY(turnUntil([&] { return !s.store.loading(); }));
        // The new first page replaces the rows, so 30 and not 130.
        QCOMPARE(s.store.entries().size(), 30);
        QCOMPARE(s.screen->findChild<VeltrumTable*>(u"table"_qs)->displayKeys().size(), 30);
    }

    void detailOfTheSelectedEntry()
    {
        Screen s;
        QVERIFY(turnUntil([&] { return s.store.loaded(); }));
        s.answer = false;
        s.screen->apply();
        epg::ListAuditResponse response;
        // One long line, as the server writes its details.
        const char* json = R"({"from":"REVIEW",   "to":"AUTO","checks":[{"name":"overlaps","passed":true},)"
                           R"({"name":"gaps","passed":true},{"name":"titles","passed":false,"detail":"3 empty"}]})";
        // Ids past 2^32 and past a double's exact range, as the server hands them out.
        const qint64 big = (qint64(1) << 53) + 1;
        // 4294967297 would become 1 if cut to 32 bits, and the id above, 9007199254740993, would
        // become 9007199254740992 as a double. The displayed keys below show either loss.
        const qint64 small = (qint64(1) << 32) + 1;
        *response.add_entries() = entry(big, "set_mode", json);
        *response.add_entries() = entry(small, "import");
        s.api.next("listAudit")->resolve(response);
        QVERIFY(turnUntil([&] { return !s.store.loading(); }));
        QVERIFY(s.screen->detailIsEmpty());
        VeltrumTable* table = s.screen->findChild<VeltrumTable*>(u"table"_qs);
        QCOMPARE(table->displayKeys(), (QStringList{"9007199254740993", "4294967297"}));
        // The "#" column fits the longest id whole, inside its 8 px paddings.
        const qreal idText = VeltrumText::body(VeltrumTheme::of(table)).width(QStringLiteral("9007199254740993"));
        // The 16 is the two 8 px paddings, left and right.
        QVERIFY2(table->headerCellRect(0).width() - 16 >= idText, qPrintable(QString::number(idText)));

        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->rowRect(0).center());
        QVERIFY(!s.screen->detailIsEmpty());
        QCOMPARE(s.screen->findChild<VeltrumLabel*>(u"detailHeadline"_qs)->text(),
                 QStringLiteral("set_mode channel ch1"));
        JsonText* text = s.screen->findChild<JsonText*>(u"detailText"_qs);
        QCOMPARE(text->json(), QString::fromLatin1(json));  // as sent
        QCOMPARE(text->font().family(), VeltrumText::fixedFont(11).family());
        // The long line wraps between members, or at a blank, never inside a name or a
        // value; a copy of it all gives the JSON exactly as sent.
        const QTextBlock block = text->document()->firstBlock();
        // The text is laid out some time after it is set, hence the retry. More than two lines are
        // asked for so that the loop has at least two breaks to check.
        QTRY_VERIFY(block.layout()->lineCount() > 2);
        for (int i = 0; i + 1 < block.layout()->lineCount(); ++i) {
            const QTextLine line = block.layout()->lineAt(i);
            // Everything up to the end of this line, without the zero-width spaces (U+200B) that
            // allow a break but are not part of the JSON.
            const QString before = block.text().left(line.textStart() + line.textLength()).remove(QChar(0x200B));
            // An even count of quotes means the break lies outside a string: {"from": has two,
            // {"fr has one. A value such as "3 empty" may still break at its blank, hence the
            // second condition. Counting works because this JSON has no escaped quotes.
            QVERIFY2(before.count(QLatin1Char('"')) % 2 == 0 || before.endsWith(QLatin1Char(' ')), qPrintable(before));
        }
        text->selectAll();
        text->copy();
        // The clipboard must not contain the zero-width spaces, or the copied JSON would differ
        // from what was sent.
        QCOMPARE(QApplication::clipboard()->text(), QString::fromLatin1(json));

        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->rowRect(1).center());
        // The second entry was made with an empty detail, which is shown as a placeholder instead
        // of a blank pane.
        QCOMPARE(text->json(), QStringLiteral("(no detail)"));
        QCOMPARE(s.screen->selected(), QStringList{"4294967297"});
    }
};

// Supplies main with a QApplication. The moc output is included after it because the Q_OBJECT
// class is declared in a .cpp file.
QTEST_MAIN(TestAuditScreen)
#include "test_audit_screen.moc"
