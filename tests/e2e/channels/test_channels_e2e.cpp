// The channels and audit sections of the real console against a real tavrel-epg-server
// with demo data: the "Pending" filter, the multi pane, a mode change that loses to a
// second client (conflict, Reload), the audit entry that client's change left, and a
// viewer's read-only detail. Saves pictures of both sections, light and dark.
#include <QTest>

#include "api/grpc_epg_api.h"
#include "kit/veltrum_button.h"
#include "kit/veltrum_label.h"
#include "kit/veltrum_line_edit.h"
#include "kit/veltrum_segmented.h"
#include "kit/veltrum_table.h"
#include "kit/veltrum_text_field.h"
#include "kit/veltrum_theme.h"
#include "state/audit_store.h"
#include "state/channels_store.h"
#include "state/workspace_scope.h"
#include "support/console_harness.h"
#include "support/demo_server.h"
#include "support/run_task.h"
#include "support/table_clicks.h"
#include "ui/audit/audit_screen.h"
#include "ui/audit/json_text.h"
#include "ui/channels/channels_screen.h"
#include "ui/channels/detail.h"
#include "ui/channels/multi.h"
#include "ui/widgets/confirm_bar.h"
#include "ui/widgets/read_only_note.h"

using testsupport::clickRow;
using testsupport::ConsoleHarness;
using testsupport::DemoServer;
using testsupport::spinUntil;

namespace {
// The filter's integer value serves as the segment's index, so the enum and the segments must keep
// the same order.
void clickSegment(VeltrumSegmented* control, ChannelFilter filter)
{
    QTest::mouseClick(control, Qt::LeftButton, {}, control->segmentRect(int(filter)).center());
}
}  // namespace

// Both tests run against the one server started in initTestCase, each with a console of its own,
// so the mode changed in the first test is still changed on the server in the second.
class TestChannelsE2e : public QObject {
    Q_OBJECT

    DemoServer m_server;

    // A console signed in as `user`, showing the loaded channels section.
    std::unique_ptr<ConsoleHarness> channelsAs(const QString& user)
    {
        return ConsoleHarness::showing(
            m_server, user, Section::channels, {},
            [](const ConsoleHarness& c) {
                // A screen that is open but has no rows yet does not count as shown, so the tests
                // can pick rows by position straight away.
                auto* screen = c.screen<ChannelsScreen>();
                return screen && !screen->findChild<VeltrumTable*>(u"table"_qs)->displayKeys().isEmpty();
            },
            {.pictures = QStringLiteral("channels")});
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        VeltrumTheme::instance()->setForcedBrightness(VeltrumBrightness::light);
    }

    // An empty optional takes back the brightness forced in initTestCase.
    void cleanupTestCase() { VeltrumTheme::instance()->setForcedBrightness(std::nullopt); }

    void modeConflictThenAudit()
    {
        const auto c = channelsAs(QStringLiteral("scheduler"));
        QVERIFY(c);
        ChannelsStore* store = c->stores()->channels();
        auto* screen = c->screen<ChannelsScreen>();
        VeltrumTable* table = screen->findChild<VeltrumTable*>(u"table"_qs);
        auto* filter = screen->findChild<VeltrumSegmented*>(u"filter"_qs);
        // Looked up on each call, because the widget named "side" changes with the selection: a
        // Multi for two rows, a Detail for one.
        const auto detailPane = [screen] { return screen->findChild<channels::Detail*>(u"side"_qs); };

        // "Pending" keeps just the channels with revisions waiting; the demo has some.
        clickSegment(filter, ChannelFilter::pending);
        const QStringList pending = table->displayKeys();
        QVERIFY(!pending.isEmpty());
        // Strictly fewer, so the filter must have removed something: the demo data needs a channel
        // with nothing waiting as well as one with revisions.
        QVERIFY(pending.size() < store->channels().size());
        for (const QString& id : pending)
            QVERIFY2(store->byId(id)->pending_revisions() > 0, qPrintable(id));
        // The rows below are picked by position in the full table, and positions 0 to 2 need at
        // least three channels.
        clickSegment(filter, ChannelFilter::all);
        QCOMPARE(table->displayKeys().size(), store->channels().size());

        // Two channels: the multi pane.
        const QStringList keys = table->displayKeys();
        clickRow(table, keys.at(0));
        // Control adds this row to the first one, which the headline's count of 2 confirms.
        clickRow(table, keys.at(1), Qt::ControlModifier);
        auto* multi = screen->findChild<channels::Multi*>(u"side"_qs);
        QVERIFY(multi);
        QCOMPARE(multi->findChild<VeltrumLabel*>(u"headline"_qs)->text(), QStringLiteral("2 channels selected"));
        QVERIFY(c->picture(QStringLiteral("channels-two-selected")));

        // One channel, whose mode a second client changes between our choice and our
        // confirmation.
        const QString id = keys.at(2);
        clickRow(table, id);
        channels::Detail* detail = detailPane();
        QVERIFY(detail);
        QVERIFY(c->picture(QStringLiteral("channels-one-selected")));
        // A copy, since the store's entry changes later while the other client's call needs the
        // version from before that change.
        const epg::ChannelHealth before = *store->byId(id);
        // Both modes must differ from the present one and from each other, or there would be no
        // conflict to tell apart. From MANUAL, mine is REVIEW and theirs AUTO; from REVIEW, MANUAL
        // and AUTO; from AUTO, MANUAL and REVIEW.
        const auto mine =
            before.mode() == epg::CHANNEL_MODE_MANUAL ? epg::CHANNEL_MODE_REVIEW : epg::CHANNEL_MODE_MANUAL;
        const auto theirs = before.mode() == epg::CHANNEL_MODE_AUTO ? epg::CHANNEL_MODE_REVIEW : epg::CHANNEL_MODE_AUTO;
        detail->chooseMode(mine);
        QVERIFY(detail->findChild<ConfirmBar*>(u"confirm"_qs)->isVisibleTo(detail));

        // The second client is a bare API object with its own token. It signs in as another user,
        // so the audit can tell its change from the scheduler's.
        auto other = GrpcEpgApi::factory(m_server.ca(), m_server.console(), m_server.epg())({});
        auto login = other->login(QStringLiteral("owner"), DemoServer::password, QString());
        const ::console::LoginResponse signedIn = run(std::move(login));
        other->setToken(QString::fromStdString(signedIn.token()));
        // Run to its end before the console confirms, so this change is the one that gets in and
        // the console's choice, made on the older version, is the one that loses.
        auto change = other->setMode(id, theirs, before.version());
        run(std::move(change));

        QTest::mouseClick(detail->findChild<ConfirmBar*>(u"confirm"_qs)->actionButton(), Qt::LeftButton);
        VeltrumButton* reload = c->buttonOnTop(QStringLiteral("Reload"));
        QVERIFY2(reload, "no conflict dialog with Reload");
        QTest::mouseClick(reload, Qt::LeftButton);
        // The reload takes time: first the store must hold the other client's mode, then the pane
        // must stop being busy. Reading the pane sooner could still show the state before the
        // reload.
        QVERIFY(spinUntil([&] { return store->byId(id)->mode() == theirs; }));
        QVERIFY(spinUntil([&] { return detailPane() && !detailPane()->busy(); }));
        // Reload gives up the scheduler's own choice, so nothing is left pending and the control
        // shows the other client's mode.
        QVERIFY(!detailPane()->pendingMode());
        QCOMPARE(detailPane()->findChild<VeltrumSegmented*>(u"mode"_qs)->value().toInt(), int(theirs));
        other->close();

        // The audit trail has the other client's change with its JSON detail.
        QVERIFY(c->go(Section::audit, {}, [&] { return c->screen<AuditScreen>() != nullptr; }));
        auto* audit = c->screen<AuditScreen>();
        QTest::keyClicks(audit->findChild<VeltrumTextField*>(u"objectId"_qs)->editor(), id);
        QTest::keyClick(audit->findChild<VeltrumTextField*>(u"objectId"_qs)->editor(), Qt::Key_Return);
        AuditStore* entries = c->stores()->audit();
        QString entryKey;
        // The list may still hold entries from before the filter took effect, so each one is
        // matched on object, user and action. If several match, the last in the list is used.
        QVERIFY(spinUntil([&] {
            for (const auto& entry : entries->entries())
                if (entry.object_id() == id.toStdString() && entry.user() == "owner"
                    && entry.action() == "channel.mode")
                    entryKey = QString::number(entry.id());
            return !entryKey.isEmpty();
        }));
        // Rows of the audit table are keyed by the entry's id as decimal text, which is why the
        // loop above kept it in that form.
        clickRow(audit->findChild<VeltrumTable*>(u"table"_qs), entryKey);
        QVERIFY(!audit->detailIsEmpty());
        QCOMPARE(audit->findChild<VeltrumLabel*>(u"detailHeadline"_qs)->text(),
                 QStringLiteral("channel.mode channel ") + id);
        const QString json = audit->findChild<JsonText*>(u"detailText"_qs)->json();
        // The JSON must give the mode by its protobuf name, such as CHANNEL_MODE_AUTO, and not
        // just as a number.
        QVERIFY2(json.contains(QString::fromStdString(epg::ChannelMode_Name(theirs))), qPrintable(json));
        QVERIFY(c->picture(QStringLiteral("audit-entry-selected")));
    }

    void viewerSeesTheDetailReadOnly()
    {
        const auto c = channelsAs(QStringLiteral("viewer"));
        QVERIFY(c);
        auto* screen = c->screen<ChannelsScreen>();
        auto* table = screen->findChild<VeltrumTable*>(u"table"_qs);
        clickRow(table, table->displayKeys().first());
        channels::Detail* detail = screen->findChild<channels::Detail*>(u"side"_qs);
        QVERIFY(detail);
        // For a viewer the fetch button is not created at all, while the mode control stays to
        // show the mode.
        QVERIFY(!detail->findChild<VeltrumButton*>(u"fetch"_qs));
        QVERIFY(detail->findChild<ReadOnlyNote*>(u"readOnly"_qs));
        // With this attribute Qt delivers no mouse events to the control, so a click cannot choose
        // a mode.
        QVERIFY(detail->findChild<VeltrumSegmented*>(u"mode"_qs)->testAttribute(Qt::WA_TransparentForMouseEvents));
        QVERIFY(c->picture(QStringLiteral("channels-read-only")));
    }
};

// Supplies main() and the application object that widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp.
QTEST_MAIN(TestChannelsE2e)
#include "test_channels_e2e.moc"
