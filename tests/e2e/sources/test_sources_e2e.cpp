// The sources section of the real console against a real tavrel-epg-server and its demo
// feed host: a source is added by its feed's address (the probe lists the feed's channels,
// one is picked), approved for pilot and made primary; "Fetch now" on the channel's detail
// then makes a revision from it, and a second console sees the new source within a second.
// Saves pictures of the screen and the sheet, light and dark.
#include <QElapsedTimer>
#include <QTest>

#include "kit/veltrum_button.h"
#include "kit/veltrum_overlay.h"
#include "kit/veltrum_table.h"
#include "kit/veltrum_text_field.h"
#include "kit/veltrum_theme.h"
#include "state/channels_store.h"
#include "state/sources_store.h"
#include "state/workspace_scope.h"
#include "support/console_harness.h"
#include "support/demo_server.h"
#include "support/table_clicks.h"
#include "ui/channels/channels_screen.h"
#include "ui/channels/detail.h"
#include "ui/sources/add_source_sheet.h"
#include "ui/sources/channel_sources.h"
#include "ui/sources/source_card.h"
#include "ui/sources/sources_screen.h"

using sources::SourceCard;
using testsupport::clickRow;
using testsupport::ConsoleHarness;
using testsupport::DemoServer;
using testsupport::spinUntil;

namespace {
// A general channel, to be fed from a sports channel's programmes so the fetch is sure to
// change something.
const QString kChannel = QStringLiteral("sugbo");
const std::string kFeedChannel = "dagat-sports";

sources::ChannelSources* paneOf(const ConsoleHarness& c)
{
    auto* screen = c.screen<SourcesScreen>();
    return screen ? screen->findChild<sources::ChannelSources*>(u"channelSources"_qs) : nullptr;
}

// The card of the source fed from `url`, if the pane shows one.
SourceCard* cardOf(const ConsoleHarness& c, const std::string& url)
{
    auto* pane = paneOf(c);
    if (!pane)
        return nullptr;
    for (SourceCard* card : pane->findChildren<SourceCard*>())
        if (card->source().url() == url && card->source().feed_channel_id() == kFeedChannel && card->isVisibleTo(pane))
            return card;
    return nullptr;
}

VeltrumButton* cardButton(QWidget* card, const char* name)
{
    return card ? card->findChild<VeltrumButton*>(QLatin1String(name)) : nullptr;
}
}  // namespace

class TestSourcesE2e : public QObject {
    Q_OBJECT

    DemoServer m_server;

    // A console signed in as `user`, showing the loaded sources of kChannel.
    std::unique_ptr<ConsoleHarness> sourcesAs(const QString& user)
    {
        return ConsoleHarness::showing(m_server, user, Section::sources, kChannel,
                                       [](const ConsoleHarness& c) {
                                           const SourcesStore* store = c.stores()->sources();
                                           return paneOf(c) && store->channelId() == kChannel && store->loaded()
                                                  && !store->sources().isEmpty();
                                       },
                                       {.pictures = QStringLiteral("sources")});
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        VeltrumTheme::instance()->setForcedBrightness(VeltrumBrightness::light);
    }

    void cleanupTestCase() { VeltrumTheme::instance()->setForcedBrightness(std::nullopt); }

    void addedSourceIsApprovedMadePrimaryAndFetched()
    {
        const auto c = sourcesAs(QStringLiteral("scheduler"));
        QVERIFY(c);
        const auto other = sourcesAs(QStringLiteral("owner"));
        QVERIFY(other);
        SourcesStore* store = c->stores()->sources();
        // The channel's own source lives on the demo feed host; its guide of every channel
        // sits beside it.
        const std::string own = store->sources().first().url();
        const std::string url = own.substr(0, own.find("/", own.find("//") + 2)) + "/xmltv/guide.xml";
        QVERIFY(c->picture(QStringLiteral("sources-before")));

        // Add by address: the probe lists the guide's channels and one is picked.
        QApplication::setActiveWindow(c->window());
        QTest::mouseClick(paneOf(*c)->findChild<VeltrumButton*>(QStringLiteral("addSource")), Qt::LeftButton);
        sources::AddSourceSheet* sheet = nullptr;
        QVERIFY(spinUntil([&] {
            const auto open = VeltrumOverlay::openIn(c->window());
            sheet = open.isEmpty() ? nullptr : open.last()->findChild<sources::AddSourceSheet*>();
            return sheet != nullptr;
        }));
        auto* address = sheet->findChild<VeltrumTextField*>(QStringLiteral("feedAddress"));
        address->setText(QString::fromStdString(url));
        QTest::keyClick(address->editor(), Qt::Key_Return);
        auto* probed = sheet->findChild<VeltrumTable*>(QStringLiteral("probedChannels"));
        QVERIFY(spinUntil([&] { return probed->displayKeys().size() > 30; }));
        clickRow(probed, QString::fromStdString(kFeedChannel));
        QCOMPARE(sheet->selectedFeedChannel(), std::optional(QString::fromStdString(kFeedChannel)));
        QVERIFY(c->picture(QStringLiteral("sources-add-sheet")));
        VeltrumButton* add = c->buttonOnTop(QStringLiteral("Add as a source"));
        QVERIFY(add && add->isEnabled());
        QTest::mouseClick(add, Qt::LeftButton);
        QVERIFY(spinUntil([&] { return VeltrumOverlay::openIn(c->window()).isEmpty() && cardOf(*c, url); }));
        QElapsedTimer sinceAdded;
        sinceAdded.start();
        QVERIFY(spinUntil([&] { return cardOf(*other, url) != nullptr; }, 5000));
        QVERIFY2(sinceAdded.elapsed() <= 1000, qPrintable(QString::number(sinceAdded.elapsed())));

        // Approved for pilot, then primary.
        QTest::mouseClick(cardButton(cardOf(*c, url), "approvePilot"), Qt::LeftButton);
        QVERIFY(spinUntil([&] {
            SourceCard* card = cardOf(*c, url);
            return card && card->source().state() == epg::SOURCE_STATE_APPROVED
                   && card->source().use() == epg::SOURCE_USE_PILOT && !paneOf(*c)->runningId();
        }));
        QTest::mouseClick(cardButton(cardOf(*c, url), "makePrimary"), Qt::LeftButton);
        QVERIFY(spinUntil([&] {
            SourceCard* card = cardOf(*c, url);
            return card && card->source().primary() && !paneOf(*c)->runningId();
        }));
        QVERIFY(!cardButton(cardOf(*c, url), "makePrimary"));
        for (const auto& s : store->sources())
            QVERIFY2(s.primary() == (s.url() == url), s.url().c_str());
        QVERIFY(spinUntil([&] {
            SourceCard* card = cardOf(*other, url);
            return card && card->source().primary();
        }));
        QVERIFY(c->picture(QStringLiteral("sources-primary")));

        // "Fetch now" on the channel's detail turns the sports feed into a revision.
        ChannelsStore* channels = c->stores()->channels();
        QVERIFY(c->go(Section::channels, {}, [&] {
            auto* screen = c->screen<ChannelsScreen>();
            return channels->loaded() && screen
                   && screen->findChild<VeltrumTable*>(u"table"_qs)->displayKeys().contains(kChannel);
        }));
        auto* list = c->screen<ChannelsScreen>();
        const auto detail = [&] { return list->findChild<channels::Detail*>(u"side"_qs); };
        clickRow(list->findChild<VeltrumTable*>(u"table"_qs), kChannel);
        QVERIFY(detail());
        QTest::mouseClick(detail()->findChild<VeltrumButton*>(u"fetch"_qs), Qt::LeftButton);
        QVERIFY(spinUntil([&] { return detail() && detail()->message().has_value(); }, 30000));
        QVERIFY2(!detail()->messageIsError() && detail()->message()->startsWith(QStringLiteral("Revision ")),
                 qPrintable(*detail()->message()));
    }
};

QTEST_MAIN(TestSourcesE2e)
#include "test_sources_e2e.moc"
