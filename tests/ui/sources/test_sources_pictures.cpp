// Renders the sources section offscreen, light and dark, to PNG files for review
// (build/ui-screenshots/sources/): several sources with a long address, no source, a
// read-only user, and the add-source sheet with a probed feed.
#include <QTest>

#include "kit/veltrum_overlay.h"
#include "kit/veltrum_row.h"
#include "kit/veltrum_table.h"
#include "kit/veltrum_text_field.h"
#include "kit/veltrum_theme.h"
#include "support/ui_pictures.h"
#include "ui/sources/sources_harness.h"
#include "ui/widgets/channel_list_pane.h"

using namespace sourcesfixture;

namespace {
// Fills tv1 with varied content: one source with nearly every field set and two sparse ones, so a
// picture shows full and short cards together. Call it before show(), since the lists are read
// when the screen asks for them.
void fill(SourcesHarness& h)
{
    epg::Source primary =
        source("s1", "guides.example", "tv-one.ph", epg::SOURCE_STATE_APPROVED, epg::SOURCE_USE_PRODUCTION, true);
    // Long enough to show how the card copes with an address wider than its line.
    primary.set_url("https://guides.example/epg/philippines/free-to-air/2026/tv-one-ph.full-listing.xml?region=asia"
                    "&format=xmltv&days=14");
    primary.set_variant("asia");
    primary.set_timezone("Asia/Manila");
    primary.set_language("en");
    primary.set_coverage_days(14);
    primary.set_verified(true);
    primary.set_verified_note("Checked against the broadcast log for a week.");
    primary.set_terms("Free for non-commercial use with attribution.");
    primary.set_approved_by("ana");
    // The empty site makes the card fall back to the kind in its title.
    epg::Source pilot = source("s2", "", "tv1", epg::SOURCE_STATE_APPROVED, epg::SOURCE_USE_PILOT);
    pilot.set_url("http://127.0.0.1:8081/feeds/tv1.xml");
    pilot.set_notes("Mirror of the station's own feed.");
    // No feed channel id and no use: the barest of the three cards, still waiting for approval.
    epg::Source proposed = source("s3", "listings.example", "", epg::SOURCE_STATE_PROPOSED);
    proposed.set_kind("json-api");
    h.sources["tv1"] = {primary, pilot, proposed};
    // The two confidences lie on either side of 0.7, the value at which the badge has its success
    // tone.
    h.proposals["tv1"] = {proposal("p1", 0.82), proposal("p2", 0.41)};
}
}  // namespace

// Writes four pictures for each brightness, eight in all, then reads each one back to check that
// it shows text. How they look is left to the person viewing them.
class TestSourcesPictures : public QObject {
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
        // Set before any window is built, so the whole shell is drawn in this brightness from the
        // start.
        VeltrumTheme::instance()->setForcedBrightness(dark ? VeltrumBrightness::dark : VeltrumBrightness::light);
        const QString suffix = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        const QString area = QStringLiteral("sources");
        // Collects the paths while the windows are alive; the files are checked at the end, once
        // both harnesses are gone.
        QStringList saved;
        {
            // The block ends this session before the read-only one starts, so two apps never run
            // at once.
            SourcesHarness h;
            fill(h);
            SourcesScreen* screen = h.show(QStringLiteral("tv1"));
            // Waits for the data as well as the pane, otherwise the picture could show a list that
            // is still empty.
            QVERIFY(spinUntil([&] {
                return screen->findChild<sources::ChannelSources*>(u"channelSources"_qs)
                       && h.store()->sources().size() == 3;
            }));
            saved << testsupport::saveUiPicture(h.window.get(), area, QStringLiteral("sources-several") + suffix);
            // Row 1 is tv2, which has no sources or proposals in the maps and so gives the empty
            // state.
            QTest::mouseClick(screen->findChild<ChannelListPane*>(u"channelPane"_qs)->rows().at(1), Qt::LeftButton);
            // loaded() alone could still be true from tv1, so the channel id is checked with it.
            QVERIFY(spinUntil([&] { return h.store()->loaded() && h.store()->channelId() == QStringLiteral("tv2"); }));
            saved << testsupport::saveUiPicture(h.window.get(), area, QStringLiteral("sources-none") + suffix);

            QTest::mouseClick(screen->findChild<ChannelListPane*>(u"channelPane"_qs)->rows().at(0), Qt::LeftButton);
            // tv2 has no sources, so a count of three shows that tv1's answer is in.
            QVERIFY(spinUntil([&] { return h.store()->sources().size() == 3; }));
            QTest::mouseClick(named<VeltrumButton>(screen->findChild<sources::ChannelSources*>(u"channelSources"_qs),
                                                   QStringLiteral("addSource")),
                              Qt::LeftButton);
            QVERIFY(spinUntil([&] { return h.openSheet() != nullptr; }));
            auto sheet = h.openSheet();
            named<VeltrumTextField>(sheet, QStringLiteral("feedAddress"))
                ->setText(QStringLiteral("https://guides.example/epg/philippines.xml"));
            sheet->probe();
            epg::ProbeFeedResponse probe;
            // Out of name order, with full, partial and zero coverage and one channel without a
            // name, so the table shows its different kinds of row.
            const struct {
                const char* id;
                const char* name;
                int events;
                double hours;
            } feed[] = {{"tv-one.ph", "TV One", 61, 47.5},
                        {"news.ph", "News PH", 40, 24},
                        {"radio.ph", "", 0, 0},
                        {"kids.ph", "Kids Channel", 88, 48},
                        {"sports.ph", "Sports 5", 12, 9.5}};
            for (const auto& c : feed) {
                auto* row = probe.add_channels();
                row->set_feed_channel_id(c.id);
                row->set_name(c.name);
                row->set_events(c.events);
                row->set_hours_covered48h(c.hours);
            }
            probe.set_bytes(183'500);
            // The hook does not answer probes, so the call is still pending and can be resolved
            // right after probe().
            h.api()->next(QStringLiteral("probeFeed"))->resolve(probe);
            auto table = named<VeltrumTable>(sheet, QStringLiteral("probedChannels"));
            // The click goes to the viewport, where an item view takes its mouse input. The row is
            // looked up in the displayed order, because sorting moves tv-one.ph away from its
            // place in the feed. Picking it shows the sheet with a selected row.
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                              table->rowRect(int(table->displayKeys().indexOf(QStringLiteral("tv-one.ph")))).center());
            // A sheet still fading in has its opening effect on; a fixed wait is too short on a busy machine.
            QVERIFY(spinUntil([&] {
                const auto open = VeltrumOverlay::openIn(h.window.get());
                return !open.isEmpty() && !open.last()->panel()->graphicsEffect();
            }));
            saved << testsupport::saveUiPicture(h.window.get(), area, QStringLiteral("add-source-sheet") + suffix);
        }
        {
            // The same data under the viewer role, so this picture differs from the first by what
            // the role hides or adds.
            SourcesHarness h({console::ROLE_VIEWER});
            fill(h);
            SourcesScreen* screen = h.show(QStringLiteral("tv1"));
            QVERIFY(spinUntil([&] {
                return screen->findChild<sources::ChannelSources*>(u"channelSources"_qs)
                       && h.store()->sources().size() == 3;
            }));
            saved << testsupport::saveUiPicture(h.window.get(), area, QStringLiteral("sources-read-only") + suffix);
        }
        // The theme is one shared instance, so the forced brightness would outlive this row if it
        // were not lifted.
        VeltrumTheme::instance()->setForcedBrightness(std::nullopt);
        for (const QString& path : saved) {
            // An empty path means that saving failed, so this check comes before the file is
            // opened.
            QVERIFY2(!path.isEmpty(), "a picture could not be written");
            // The image is loaded again from disk, which tests the written file rather than the
            // window. On failure the message is the path, so the picture can be found.
            QVERIFY2(testsupport::showsText(QImage(path), 20), qPrintable(path));
        }
    }
};

QTEST_MAIN(TestSourcesPictures)
#include "test_sources_pictures.moc"
