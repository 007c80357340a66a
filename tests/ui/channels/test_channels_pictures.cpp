// Renders the channels and audit sections offscreen, light and dark, to PNG files for
// review (build/ui-screenshots/channels/), and checks that each picture shows real text.

#include <QApplication>
#include <QTimeZone>
#include <QImage>
#include <QTest>

#include "kit/veltrum_table.h"
#include "kit/veltrum_theme.h"
#include "state/app_commands.h"
#include "state/audit_store.h"
#include "state/navigation.h"
#include "support/table_clicks.h"
#include "support/ui_pictures.h"
#include "ui/audit/audit_screen.h"
#include "ui/channels/channels_screen.h"
#include "ui/channels/channel_fixtures.h"
#include "util/int64.h"

using testsupport::clickRow;

namespace {
// Builds the channels screen and the audit screen over made-up data, clicks rows so that the side
// panes have something to show, and saves a picture of each state. The data function runs the
// whole test once light and once dark, with the theme forced through its shared instance. The
// channel screens get this fixed time as their clock, and the sample times are counted back from
// it, so ages come out the same on each run. The paths are collected on the way and the images
// checked for text at the end.
const QDateTime fixedNow = QDateTime(QDate(2026, 11, 18), QTime(6, 0), Qt::UTC);

// Six channels that between them show the three modes, five source states, an error, a missing
// name and coverage from 0 to 171 hours.
QList<epg::ChannelHealth> demoChannels()
{
    auto list = makeChannels({
        {"abs-cbn", "Kapamilya Channel", epg::CHANNEL_MODE_REVIEW, epg::SOURCE_STATE_APPROVED, 52.5, 2},
        {"gma-7", "GMA Network", epg::CHANNEL_MODE_AUTO, epg::SOURCE_STATE_OWN, 171},
        {"tv5", "TV5", epg::CHANNEL_MODE_REVIEW, epg::SOURCE_STATE_PROPOSED, 12.4, 0, "feed answered 503"},
        {"ptv", "PTV 4", epg::CHANNEL_MODE_MANUAL, epg::SOURCE_STATE_HAND, 0},
        {"cnn-ph", "", epg::CHANNEL_MODE_AUTO, epg::SOURCE_STATE_NONE, 23.9, 1},
        {"anc", "ANC News", epg::CHANNEL_MODE_AUTO, epg::SOURCE_STATE_APPROVED, 96.2},
    });
    // Spreads the last fetches out: 3, 50, 97, 144, 191 and 238 minutes before the fixed time.
    for (int i = 0; i < list.size(); ++i)
        list[i].mutable_last_fetch_at()->set_seconds(fixedNow.toSecsSinceEpoch() - (i * 47 + 3) * 60);
    // The indexes follow the order of the list above. The first channel gets the extra fields
    // because it is the one clicked for the detail picture.
    list[0].set_conflicts(1);
    list[0].set_primary_source_id("src-abs-xmltv");
    list[0].set_job_state("idle");
    // The same 3 minutes as its last fetch, so that fetch reads as a success.
    list[0].mutable_last_success_at()->set_seconds(fixedNow.toSecsSinceEpoch() - 3 * 60);
    // The channel with the error text, so its failure count and its message agree.
    list[2].set_consecutive_failures(3);
    return list;
}
}  // namespace

class TestChannelsPictures : public QObject {
    Q_OBJECT

private slots:
    void pictures_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void pictures()
    {
        QFETCH(bool, dark);
        VeltrumTheme::instance()->setForcedBrightness(dark ? VeltrumBrightness::dark : VeltrumBrightness::light);
        const QString suffix = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        QStringList saved;
        // Three pictures come from this loop, two with the right to change and one without; with
        // the audit picture that is four for each theme.
        for (bool canChange : {true, false}) {
            ChannelsFixture f(demoChannels());
            f.load();
            Navigation navigation;
            AppCommands commands;
            ChannelsScreen screen(&f.store, &navigation, &commands, canChange, [] { return fixedNow; });
            screen.resize(1320, 820);
            screen.show();
            QVERIFY(QTest::qWaitForWindowExposed(&screen));
            clickRow(screen.findChild<VeltrumTable*>(u"table"_qs), QStringLiteral("abs-cbn"));
            if (canChange) {
                saved << testsupport::saveUiPicture(&screen, QStringLiteral("channels"),
                                                    QStringLiteral("channels-one") + suffix);
                // Control adds the row to the selection, which swaps the detail for the pane for
                // several channels.
                clickRow(screen.findChild<VeltrumTable*>(u"table"_qs), QStringLiteral("tv5"), Qt::ControlModifier);
                saved << testsupport::saveUiPicture(&screen, QStringLiteral("channels"),
                                                    QStringLiteral("channels-two") + suffix);
            } else {
                saved << testsupport::saveUiPicture(&screen, QStringLiteral("channels"),
                                                    QStringLiteral("channels-read-only") + suffix);
            }
        }

        FakeApi api;
        // Answers whatever is called with the same twelve entries, ids 512 down to 501, ten
        // minutes apart.
        api.responder = [](FakeCall& call) {
            epg::ListAuditResponse response;
            const char* actions[] = {"set_mode", "accept_revision", "update_event", "import_commit"};
            for (int i = 0; i < 12; ++i) {
                epg::AuditEntry* e = response.add_entries();
                e->set_id(512 - i);
                e->mutable_time()->set_seconds(fixedNow.toSecsSinceEpoch() - i * 600);
                e->set_user(i % 3 ? "scheduler" : "owner");
                e->set_action(actions[i % 4]);
                // Goes with the action: i % 4 == 0 is "set_mode", which acts on a channel, and the
                // other three actions get a revision id such as "81".
                e->set_object_type(i % 4 == 0 ? "channel" : "revision");
                e->set_object_id(i % 4 == 0 ? "abs-cbn" : std::to_string(80 + i));
                // Entry 512 is the one selected for the picture, so it gets the long detail. The
                // other even ones get a short one, the odd ones none.
                if (i == 0)
                    e->set_detail_json(R"({"mode":{"before":"CHANNEL_MODE_REVIEW","after":"CHANNEL_MODE_AUTO"},)"
                                       R"("checks":[{"name":"overlaps","passed":true},{"name":"gaps","passed":true},)"
                                       R"({"name":"titles","passed":false,"detail":"3 programmes without a title"}]})");
                else if (i % 2 == 0)
                    e->set_detail_json(R"({"from":"CHANNEL_MODE_REVIEW","to":"CHANNEL_MODE_AUTO","version":7})");
            }
            // A token means more pages, so the picture includes the Load more button.
            response.set_next_page_token("100");
            call.resolve(response);
        };
        AuditStore store(&api);
        AppCommands commands;
        AuditScreen audit(&store, &commands);
        audit.resize(1320, 820);
        audit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&audit));
        QVERIFY(turnUntil([&] { return store.loaded(); }));
        clickRow(audit.findChild<VeltrumTable*>(u"table"_qs), QStringLiteral("512"));
        saved << testsupport::saveUiPicture(&audit, QStringLiteral("channels"), QStringLiteral("audit") + suffix);

        // Checked after the last picture is saved, so one without text does not keep the others
        // from being written.
        for (const QString& path : saved)
            QVERIFY2(testsupport::showsText(QImage(path), 40), qPrintable(path));
        VeltrumTheme::instance()->setForcedBrightness(VeltrumBrightness::light);
    }
};

QTEST_MAIN(TestChannelsPictures)
#include "test_channels_pictures.moc"
