// The channel list pane that the channel-based screens put at their left.

#include <QApplication>
#include <QTest>

#include "kit/veltrum_button.h"
#include "kit/veltrum_empty.h"
#include "kit/veltrum_label.h"
#include "kit/veltrum_line_edit.h"
#include "kit/veltrum_row.h"
#include "kit/veltrum_search_field.h"
#include "ui/channels/channel_fixtures.h"
#include "ui/widgets/channel_list_pane.h"

class TestChannelListPane : public QObject {
    Q_OBJECT

private slots:
    void listsSearchesAndPicks()
    {
        ChannelsFixture f(makeChannels({{"bbc-one", "BBC One"}, {"gma", "Kapuso"}, {"nameless"}}));
        const auto answer = f.api.responder;
        f.api.responder = {};
        // The pane loads a list that never loaded, whatever the change stream does.
        ChannelListPane pane(&f.store, 230);
        pane.resize(230, 600);
        pane.show();
        QCOMPARE(pane.width(), 230);
        QCOMPARE(f.api.count("listChannels"), 1);

        // Before the store has loaded, whatever the search says.
        QTest::keyClicks(pane.findChild<VeltrumSearchField*>(u"search"_qs)->editor(), QStringLiteral("gma"));
        QCOMPARE(pane.emptyMessage(), QStringLiteral("Loading…"));
        QVERIFY(pane.findChild<VeltrumEmpty*>(u"empty"_qs)->isLoading());
        QVERIFY(pane.shownIds().isEmpty());

        // A failed first load shows why and a way to try again, without a spinner.
        f.api.next("listChannels")
            ->fail(StatusCode::unavailable, QStringLiteral("Cannot reach the server (connection refused)."));
        QCOMPARE(pane.emptyMessage(), QStringLiteral("Cannot reach the server (connection refused)."));
        QVERIFY(!pane.findChild<VeltrumEmpty*>(u"empty"_qs)->isLoading());
        QVERIFY(pane.findChild<VeltrumEmpty*>(u"empty"_qs)->actionButton()->isVisibleTo(&pane));
        f.api.responder = answer;
        QTest::mouseClick(pane.findChild<VeltrumEmpty*>(u"empty"_qs)->actionButton(), Qt::LeftButton);
        QVERIFY(turnUntil([&] { return f.store.loaded(); }));
        // An id finds its channel under a different name.
        QCOMPARE(pane.shownIds(), QStringList{"gma"});
        QCOMPARE(pane.emptyMessage(), QString());
        pane.findChild<VeltrumSearchField*>(u"search"_qs)->setText(QStringLiteral("   "));
        QCOMPARE(pane.shownIds(), (QStringList{"bbc-one", "gma", "nameless"}));
        pane.findChild<VeltrumSearchField*>(u"search"_qs)->setText(QStringLiteral("ONE"));
        QCOMPARE(pane.shownIds(), QStringList{"bbc-one"});
        pane.findChild<VeltrumSearchField*>(u"search"_qs)->setText(QStringLiteral("zzz"));
        QCOMPARE(pane.emptyMessage(), QStringLiteral("No channel matches"));
        pane.findChild<VeltrumSearchField*>(u"search"_qs)->setText(QString());

        // A channel without a name is listed under its id; a click hands the id over.
        QStringList picked;
        pane.setOnPick([&](const QString& id) { picked << id; });
        VeltrumRow* nameless = pane.rows().at(2);
        QCOMPARE(nameless->findChild<VeltrumLabel*>()->text(), QStringLiteral("nameless"));
        QTest::mouseClick(nameless, Qt::LeftButton);
        QCOMPARE(picked, QStringList{"nameless"});

        // Selection by id; an unknown id selects nothing.
        pane.setSelectedId(QStringLiteral("gma"));
        QCOMPARE(pane.rows().at(1)->isSelected(), true);
        pane.setSelectedId(QStringLiteral("gone"));
        for (VeltrumRow* row : pane.rows())
            QVERIFY(!row->isSelected());
    }

    void keepsRowsAndSearchAcrossRefreshes()
    {
        ChannelsFixture f(makeChannels({{"a", "Alpha"}, {"b", "Bravo"}}));
        f.load();
        ChannelListPane pane(&f.store, 250);
        pane.setSubtitle([](const epg::ChannelHealth& c) { return QString::number(c.pending_revisions()); });
        pane.findChild<VeltrumSearchField*>(u"search"_qs)->setText(QStringLiteral("a"));
        const QList<VeltrumRow*> before = pane.rows();
        // A reload with the same channels keeps the row widgets.
        f.load();
        QCOMPARE(pane.rows(), before);
        QCOMPARE(pane.findChild<VeltrumSearchField*>(u"search"_qs)->text(), QStringLiteral("a"));
        // A changed record rebuilds them, with the subtitle from the new record.
        f.channels[0].set_pending_revisions(4);
        f.load();
        QCOMPARE(pane.rows().size(), 2);
        QCOMPARE(pane.rows().at(0)->findChildren<VeltrumLabel*>().at(1)->text(), QStringLiteral("4"));
    }
};

QTEST_MAIN(TestChannelListPane)
#include "test_channel_list_pane.moc"
