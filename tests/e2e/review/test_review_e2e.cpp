// The review section of the real console against a real tavrel-epg-server with demo data:
// a pending revision is opened, its diff shown and accepted; the sidebar badge drops, the
// channel's timeline shows the feed's programmes and a second console sees the revision
// leave its queue within a second. A revision rejected with a reason has that reason in
// the audit. Saves pictures light and dark.
#include <QElapsedTimer>
#include <QTest>

#include "api/grpc_epg_api.h"
#include "kit/veltrum_banner.h"
#include "kit/veltrum_button.h"
#include "kit/veltrum_label.h"
#include "kit/veltrum_line_edit.h"
#include "kit/veltrum_table.h"
#include "kit/veltrum_text_field.h"
#include "kit/veltrum_theme.h"
#include "state/review_store.h"
#include "state/schedule_store.h"
#include "state/workspace_scope.h"
#include "support/console_harness.h"
#include "support/demo_server.h"
#include "support/run_task.h"
#include "support/table_clicks.h"
#include "ui/review/diff_section.h"
#include "ui/review/diff_view.h"
#include "ui/review/reject_row.h"
#include "ui/review/review_screen.h"
#include "ui/shell.h"
#include "util/int64.h"
#include "util/labels.h"

using testsupport::clickRow;
using testsupport::ConsoleHarness;
using testsupport::DemoServer;
using testsupport::spinUntil;

namespace {
ReviewStore* storeOf(const ConsoleHarness& c)
{
    return c.stores()->review();
}

// Without a name, findChild returns the first VeltrumLabel it meets at any depth, so the message
// has to be that label.
QString bannerText(VeltrumBanner* banner)
{
    return banner->findChild<VeltrumLabel*>()->text();
}

// The pending revision of `channel`, if the console's queue has one.
std::optional<epg::Revision> pendingOf(const ConsoleHarness& c, const char* channel)
{
    // The match is returned as a copy, so it outlives its place in the queue: the rejection test
    // still reads the revision's id after the store has dropped it.
    for (const auto& revision : storeOf(c)->revisions())
        if (revision.channel_id() == channel)
            return revision;
    return std::nullopt;
}
}  // namespace

// The tests share one server, where a decision made in one stays made for the other. Each
// therefore takes the revision of a different channel: bituin is accepted, sampaguita rejected.
class TestReviewE2e : public QObject {
    Q_OBJECT

    DemoServer m_server;

    // A console signed in as `user`, showing the loaded review queue.
    std::unique_ptr<ConsoleHarness> reviewAs(const QString& user)
    {
        return ConsoleHarness::showing(
            m_server, user, Section::review, {},
            [](const ConsoleHarness& c) {
                // loaded() speaks for the store alone; the rows show that the table has caught up
                // with it. This also means that a revision must still be waiting whenever a test
                // opens a console.
                auto* screen = c.screen<ReviewScreen>();
                return storeOf(c)->loaded() && screen
                       && !screen->findChild<VeltrumTable*>(u"table"_qs)->displayKeys().isEmpty();
            },
            {.pictures = QStringLiteral("review")});
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        VeltrumTheme::instance()->setForcedBrightness(VeltrumBrightness::light);
    }

    void cleanupTestCase() { VeltrumTheme::instance()->setForcedBrightness(std::nullopt); }

    void acceptedRevisionGoesLiveAndLeavesEveryQueue()
    {
        const auto c = reviewAs(QStringLiteral("scheduler"));
        QVERIFY(c);
        // Opened before the accept, so its queue has to change while on display; a console opened
        // afterwards would simply load the shorter queue.
        const auto other = reviewAs(QStringLiteral("owner"));
        QVERIFY(other);
        ReviewScreen* screen = c->screen<ReviewScreen>();
        auto* table = screen->findChild<VeltrumTable*>(u"table"_qs);
        auto* result = screen->findChild<VeltrumBanner*>(u"result"_qs);
        // Looked up on each use, since the pane may not exist until a row is picked; the wait
        // below allows for null.
        const auto diffView = [screen] { return screen->findChild<DiffView*>(u"detail"_qs); };
        // Counted rather than fixed, so the demo data may grow. With 3 waiting, the badge must
        // read "3" here and "2" after the accept.
        const int waiting = int(storeOf(*c)->revisions().size());
        QCOMPARE(c->shell()->badges().at(2), QString::number(waiting));

        // The demo's "bituin" revision retitles two programmes and passes every check.
        const auto revision = pendingOf(*c, "bituin");
        QVERIFY(revision);
        QVERIFY(revision->checks_passed());
        const QString key = QString::number(revision->id());
        clickRow(table, key);
        // Waits for the changed section to show, not just for the pane, which may be there before
        // its diff is.
        QVERIFY(spinUntil([&] { return diffView() && diffView()->changed()->isVisibleTo(screen); }));
        DiffSection* changed = diffView()->changed();
        QCOMPARE(changed->count(), revision->changed());
        // At least one change is needed for first() and changed(0) below.
        QVERIFY(changed->count() > 0);
        const ProgrammeLine line = changed->findChild<ProgrammeLines*>(u"lines"_qs)->lines().first();
        QCOMPARE(line.title, QStringLiteral("Puso ng Lungsod: Finale"));
        QVERIFY2(line.description.startsWith(QStringLiteral("title ")), qPrintable(line.description));
        // Diff and programme are copied before the accept, because the timeline check at the end
        // needs the start time when the revision is no longer waiting.
        const epg::RevisionDiff diff = storeOf(*c)->diffs().value(revision->id());
        const epg::Event programme = diff.changed(0).after();
        QVERIFY(c->picture(QStringLiteral("review-diff")));

        // Accepted at once; the badge and the other console follow.
        QTest::mouseClick(screen->findChild<VeltrumButton*>(u"accept"_qs), Qt::LeftButton);
        // Started once the click has returned; it runs through both waits below, the one for this
        // console's banner and the one for the other console's table.
        QElapsedTimer sinceAccepted;
        sinceAccepted.start();
        QVERIFY(spinUntil([&] { return result->isVisibleTo(screen); }));
        QCOMPARE(bannerText(result), QStringLiteral("1 revision accepted."));
        QVERIFY(spinUntil(
            [&] {
                return !other->screen<ReviewScreen>()
                            ->findChild<VeltrumTable*>(u"table"_qs)
                            ->displayKeys()
                            .contains(key);
            },
            5000));
        // The wait allows 5000 and this check 1000, so a late update fails with its time instead
        // of a bare timeout: one that takes 1400 ms ends the wait, then fails here with 1400
        // printed.
        QVERIFY2(sinceAccepted.elapsed() <= 1000, qPrintable(QString::number(sinceAccepted.elapsed())));
        QVERIFY(spinUntil([&] { return c->shell()->badges().at(2) == QString::number(waiting - 1); }));
        QVERIFY(!table->displayKeys().contains(key));
        QVERIFY(c->picture(QStringLiteral("review-accepted")));

        // The channel's timeline, on the day of a changed programme, shows the feed's title.
        ScheduleStore* schedule = c->stores()->schedule();
        QVERIFY(c->go(Section::timeline, QStringLiteral("bituin"),
                      [&] { return schedule->channelId() == QStringLiteral("bituin") && schedule->loaded(); }));
        const QDateTime start = *int64::instant(programme.start());
        // Whole days from the anchor to the programme, cut toward zero. A start 50 hours after the
        // anchor gives 180000 / 86400 = 2, so the timeline moves two days; one 5 hours after it
        // gives 0 and needs no move.
        const int days = int(schedule->anchor().secsTo(start) / (24 * 3600));
        if (days != 0)
            run(schedule->shift(days));
        // Start and title must match on the same event, so the new title at some other time does
        // not pass.
        QVERIFY(spinUntil([&] {
            for (const auto& event : schedule->events())
                if (event.start().seconds() == programme.start().seconds()
                    && labels::eventTitle(event.title()) == QStringLiteral("Puso ng Lungsod: Finale"))
                    return true;
            return false;
        }));
    }

    void rejectionKeepsItsReasonInTheAudit()
    {
        const auto c = reviewAs(QStringLiteral("scheduler"));
        QVERIFY(c);
        ReviewScreen* screen = c->screen<ReviewScreen>();
        auto* result = screen->findChild<VeltrumBanner*>(u"result"_qs);
        // Found before Reject is pressed, so the row is already part of the screen and the click
        // only has to show it.
        auto* rejectRow = screen->findChild<RejectRow*>(u"rejectRow"_qs);
        // Placeholder titles: the revision failed a check.
        const auto revision = pendingOf(*c, "sampaguita");
        QVERIFY(revision);
        QVERIFY(!revision->checks_passed());
        clickRow(screen->findChild<VeltrumTable*>(u"table"_qs), QString::number(revision->id()));
        QTest::mouseClick(screen->findChild<VeltrumButton*>(u"reject"_qs), Qt::LeftButton);
        QVERIFY(rejectRow->isVisibleTo(screen));
        // The two blanks on each side matter: the audit check looks for the text directly between
        // JSON quotes, which it finds only if the reason was trimmed on the way.
        QTest::keyClicks(rejectRow->findChild<VeltrumTextField*>(u"reason"_qs)->editor(),
                         QStringLiteral("  TBA is not a title  "));
        QVERIFY(c->picture(QStringLiteral("review-reject-row")));
        QTest::keyClick(rejectRow->findChild<VeltrumTextField*>(u"reason"_qs)->editor(), Qt::Key_Return);
        QVERIFY(spinUntil([&] { return result->isVisibleTo(screen); }));
        QCOMPARE(bannerText(result), QStringLiteral("1 revision rejected."));
        // Checked without a wait, so the revision must have left the store by the time the banner
        // shows.
        QVERIFY(!pendingOf(*c, "sampaguita"));

        // The audit is read through a separate client signed in as the owner, so the check rests
        // on the server's own record and not on what the scheduler's console holds.
        auto api = GrpcEpgApi::factory(m_server.ca(), m_server.console(), m_server.epg())({});
        auto login = api->login(QStringLiteral("owner"), DemoServer::password, QString());
        const ::console::LoginResponse signedIn = run(std::move(login));
        api->setToken(QString::fromStdString(signedIn.token()));
        epg::ListAuditRequest request;
        request.set_object_type("revision");
        // The audit takes object ids as text, because other types, such as channels, have ids that
        // are not numbers.
        request.set_object_id(std::to_string(revision->id()));
        auto audit = api->listAudit(request);
        const epg::ListAuditResponse entries = run(std::move(audit));
        bool found = false;
        for (const auto& entry : entries.entries()) {
            // The action is matched by the part "reject", not by its full name. Entries by other
            // users are passed over, and if several match, the last one decides.
            if (entry.user() == "scheduler" && QString::fromStdString(entry.action()).contains(QLatin1String("reject")))
                found = QString::fromStdString(entry.detail_json()).contains(QLatin1String("\"TBA is not a title\""));
        }
        // On failure the whole response is printed, which shows whether the entry was absent or
        // its reason differed.
        QVERIFY2(found, entries.DebugString().c_str());
        api->close();
    }
};

QTEST_MAIN(TestReviewE2e)
#include "test_review_e2e.moc"
