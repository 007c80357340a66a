/*
 * Drives the self-update widgets with a real updater over a fake store, and checks which labels
 * and buttons are visible and what input gets through to the application's content. Most tests
 * queue a store answer, run a check, wait for it to end and then read the card or the blocker
 * back. An answer has to be queued before the check that uses it, and a check ends through the
 * event loop, so its result cannot be read right after starting it.
 */
#include <memory>

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "kit/veltrum_theme.h"
#include "support/ui_pictures.h"
#include "ui/update/update_blocker.h"
#include "ui/update/update_button.h"
#include "ui/update/update_card.h"
#include "ui/update/update_host.h"
#include "ui/update/update_menu_items.h"
#include "ui/update/update_texts.h"
#include "unit/update/fake_update_store.h"

using update_test_data::entry;

namespace {

// Application content that counts what reaches it.
struct Content : QWidget {
    QPushButton* button = new QPushButton(QStringLiteral("Press"), this);
    QLineEdit* field = new QLineEdit(this);
    int presses = 0;
    Content()
    {
        auto layout = new QVBoxLayout(this);
        layout->addWidget(button);
        layout->addWidget(field);
        layout->addStretch();
        connect(button, &QPushButton::clicked, this, [this] { ++presses; });
    }
};

// A window with an update host over counting content and an updater over a fake store.
struct Window {
    // Members are destroyed in reverse order: the host goes first, then the updater it points to,
    // then this handle on the store and the directory. Reordering them could leave the host with a
    // dangling updater.
    QTemporaryDir dir;
    std::shared_ptr<FakeUpdateStore> store = std::make_shared<FakeUpdateStore>();
    std::unique_ptr<Updater> updater;
    // A raw pointer, because the host becomes its parent and deletes it.
    Content* content = new Content;
    std::unique_ptr<UpdateHost> host;

    // With an empty path the updater takes this copy as not running from a bundle, which disables
    // "Update now"; tests that need a bundle pass a path inside one.
    explicit Window(QString executable = {})
    {
        updater = std::make_unique<Updater>(store->config(store, dir.filePath(QStringLiteral("update")), executable));
        host = std::make_unique<UpdateHost>(content, nullptr, updater.get());
        // The card's expected geometry is worked out from this size, and isVisible() stays false
        // for children until the host is shown.
        host->resize(900, 600);
        host->show();
    }

    bool check(bool explicitly)
    {
        // With nothing newer, or after a failure, the launch check stays silent while the explicit
        // one reports the outcome on the card.
        explicitly ? updater->checkNow() : updater->checkAtLaunch();
        // A failed check also ends, so true means finished, not successful; false means it was
        // still running after 5 seconds.
        return QTest::qWaitFor([&] { return !updater->checking(); }, 5000);
    }

    QStringList texts(QWidget* within) const
    {
        // The order follows the object tree, not screen positions, and callers using first() and
        // last() depend on it.
        QStringList out;
        for (QLabel* label : within->findChildren<QLabel*>())
            if (label->isVisibleTo(within))
                out << label->text();
        return out;
    }

    // Matches the exact label and returns disabled buttons too; null means no visible button has
    // that label.
    UpdateButton* button(QWidget* within, const QString& label) const
    {
        for (UpdateButton* b : within->findChildren<UpdateButton*>())
            if (b->text() == label && b->isVisibleTo(within))
                return b;
        return nullptr;
    }

    QStringList buttons(QWidget* within) const
    {
        // The suffix puts presence, order and enabled state into one list, so a single comparison
        // covers them together.
        QStringList out;
        for (UpdateButton* b : within->findChildren<UpdateButton*>())
            if (b->isVisibleTo(within))
                out << b->text() + (b->isEnabled() ? QString() : QStringLiteral(" (disabled)"));
        return out;
    }
};

nlohmann::json withNotes(nlohmann::json offered)
{
    // Works on a copy of the entry. The line break has to survive, since a test expects both
    // sentences in one label.
    offered["latest"]["notes"] = "The timeline opens twice as fast.\nImports show each row's problem.";
    return offered;
}

}  // namespace

// What the user sees of self-update, and that a mandatory update holds the application back.
class TestUpdateUi : public QObject {
    Q_OBJECT

private slots:
    void withoutAnUpdaterOnlyTheContent()
    {
        QVERIFY(!Updater::installed());
        auto content = new QWidget;
        UpdateHost host(content);
        QVERIFY(!host.card());
        QVERIFY(!host.blocker());
        QCOMPARE(content->parentWidget(), &host);
        QVERIFY(updateMenuItems(&host).isEmpty());
    }

    void progressTexts()
    {
        QCOMPARE(updateProgressText(UpdatePhase::idle, std::nullopt), "");
        QCOMPARE(updateProgressText(UpdatePhase::checking, std::nullopt), "Checking…");
        // A fraction that is not known yet shows as 0%, not as a missing number.
        QCOMPARE(updateProgressText(UpdatePhase::downloading, std::nullopt), "Downloading… 0%");
        QCOMPARE(updateProgressText(UpdatePhase::downloading, 0.42), "Downloading… 42%");
        // Rounds instead of cutting off: 0.425 is 42.5 percent and shows as 43.
        QCOMPARE(updateProgressText(UpdatePhase::downloading, 0.425), "Downloading… 43%");
        QCOMPARE(updateProgressText(UpdatePhase::verifying, 1.0), "Checking the update…");
        QCOMPARE(updateProgressText(UpdatePhase::installing, std::nullopt), "Restarting…");
    }

    void explicitCheckSaysUpToDateUntilOk()
    {
        Window w;
        // Build 10 is the running build, so this answer holds nothing newer.
        w.store->publish(1, entry(10));
        QVERIFY(w.check(false));
        QVERIFY(!w.host->card()->isVisible());  // a background check shows nothing

        w.store->publish(1, entry(10));
        QVERIFY(w.check(true));
        QVERIFY(w.host->card()->isVisible());
        QCOMPARE(w.texts(w.host->card()), QStringList{"Tavrel EPG is up to date (Version 1.0.0 Beta (10))."});
        QCOMPARE(w.buttons(w.host->card()), QStringList{"OK"});
        const QRect card = w.host->card()->geometry();
        QCOMPARE(card.width(), 380);
        // QRect::right() is left + width - 1, so a 16 pixel margin puts it at 883 and the left
        // edge at 504; bottom follows the same rule and gives 583.
        QCOMPARE(card.right(), 900 - 16 - 1);
        QCOMPARE(card.bottom(), 600 - 16 - 1);

        QTest::mouseClick(w.button(w.host->card(), "OK"), Qt::LeftButton);
        QVERIFY(!w.host->card()->isVisible());
    }

    void failedChecks()
    {
        Window w;
        w.store->fail(QStringLiteral("The update store answered 503."));
        QVERIFY(w.check(false));
        QVERIFY(!w.host->card()->isVisible());
        w.store->fail(QStringLiteral("The update store answered 503."));
        QVERIFY(w.check(true));
        QCOMPARE(w.texts(w.host->card()), QStringList{"The update store answered 503."});
        QCOMPARE(w.buttons(w.host->card()), QStringList{"OK"});
    }

    void offerFromADiskImage()
    {
        // A path under /Volumes counts as a disk image: the offer still appears, but updating is
        // disabled and the card says to move the application first.
        Window w(QStringLiteral("/Volumes/Tavrel EPG/Tavrel EPG.app/Contents/MacOS/Tavrel EPG"));
        w.store->publish(1, withNotes(entry(11)));
        QVERIFY(w.check(false));
        QVERIFY(w.host->card()->isVisible());
        const QStringList texts = w.texts(w.host->card());
        QCOMPARE(texts.first(), "Tavrel EPG 1.0.1 is available");
        QVERIFY(texts.contains("The timeline opens twice as fast.\nImports show each row's problem."));
        QCOMPARE(texts.last(), "Move Tavrel EPG to Applications first, then open it from there.");
        QCOMPARE(w.buttons(w.host->card()), (QStringList{"Later", "Update now (disabled)"}));

        QTest::mouseClick(w.button(w.host->card(), "Later"), Qt::LeftButton);
        QVERIFY(!w.host->card()->isVisible());
        // "Later" is remembered in the updater and does more than hide the card.
        QVERIFY(w.updater->dismissed());
    }

    void downloadShowsProgressInsteadOfButtons()
    {
        QTemporaryDir apps;
        // A bundle inside a writable temporary folder is a place that can be updated, so "Update
        // now" is enabled. The folders are enough; no program file is created.
        const QString program = apps.filePath(QStringLiteral("Tavrel EPG.app/Contents/bin/tavrel-epg"));
        QVERIFY(QDir().mkpath(QFileInfo(program).path()));
        // Accepts connections but never answers, so the TLS handshake cannot finish and the
        // download stays at 0% while the card is read.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        Window w(program);
        nlohmann::json offered = entry(11);
        // The port is picked by listen(), so the address can be built only after it.
        offered["latest"]["zip_url"] =
            QStringLiteral("https://localhost:%1/a.zip").arg(silent.serverPort()).toStdString();
        w.store->publish(1, offered);
        QVERIFY(w.check(false));
        QTest::mouseClick(w.button(w.host->card(), "Update now"), Qt::LeftButton);
        // Read without waiting, so the click itself has to start the download.
        QCOMPARE(w.updater->phase(), UpdatePhase::downloading);
        QVERIFY(w.host->card()->isVisible());
        QVERIFY(w.buttons(w.host->card()).isEmpty());  // cannot be dismissed
        QCOMPARE(w.texts(w.host->card()).last(), "Downloading… 0%");
    }

    void mandatoryWithoutARelease()
    {
        Window w;
        // The second value is the minimum build: 11 is above the running 10, which makes the
        // update mandatory without the store having said anything.
        w.updater->noteSignals(ServerSignals{std::nullopt, 11, std::nullopt});
        UpdateBlocker* blocker = w.host->blocker();
        QVERIFY(blocker->isVisible());
        QVERIFY(!w.host->card()->isVisible());
        QVERIFY(QTest::qWaitFor([&] { return !w.updater->checking(); }));  // the first mandatory state asks once

        QCOMPARE(w.texts(blocker),
                 (QStringList{"Update required", "Tavrel EPG Version 1.0.0 Beta (10) can no longer be used.",
                              "The server requires build 11 or newer (this is build 10).",
                              "The new version is not available from the update store yet.",
                              "This copy of Tavrel EPG is not running from an app bundle, so it "
                              "cannot update itself.",
                              "Cannot reach the update store (Connection refused)."}));
        // "Try again" is offered while no release is known and goes away once a retry finds one.
        QCOMPARE(w.buttons(blocker), (QStringList{"Update now (disabled)", "Try again", "Quit"}));

        // A retry that finds the release offers it.
        w.store->publish(1, withNotes(entry(11)));
        QTest::mouseClick(w.button(blocker, "Try again"), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !w.updater->checking(); }));
        QCOMPARE(w.buttons(blocker), (QStringList{"Update now (disabled)", "Quit"}));  // not a bundle
        QVERIFY(w.texts(blocker).contains("Tavrel EPG 1.0.1"));
    }

    void blockingScreenHoldsTheContentBack()
    {
        Window w;
        // Focus is given to the field first, so that the last check proves the blocker took it
        // away.
        w.content->field->setFocus();
        // A message alone, without a minimum build, is enough to block.
        w.updater->noteSignals(ServerSignals{std::nullopt, std::nullopt, QStringLiteral("Please update.")});
        QVERIFY(w.host->blocker()->isVisible());

        // QTest delivers events straight to the named widget, so merely covering the content would
        // not stop them. Keys are tried both on the host and on the field itself.
        QTest::mouseClick(w.content->button, Qt::LeftButton);
        QTest::keyClicks(w.host.get(), "typed");
        QTest::keyClicks(w.content->field, "typed");
        QCOMPARE(w.content->presses, 0);
        QCOMPARE(w.content->field->text(), "");
        QVERIFY(!w.content->field->hasFocus());

        // The signals started a check of their own; let it end before the window is torn down.
        QVERIFY(QTest::qWaitFor([&] { return !w.updater->checking(); }));
    }

    void menuItems()
    {
        QTemporaryDir dir;
        auto store = std::make_shared<FakeUpdateStore>();
        store->publish(1, entry(10));
        // Installing starts a check by itself, which is why an answer is queued beforehand. The
        // QPointer does not own the updater.
        QPointer<Updater> updater = Updater::install(store->config(store, dir.path()));
        QVERIFY(QTest::qWaitFor([&] { return !updater->checking(); }));
        QCOMPARE(Updater::installed(), updater.data());

        QObject owner;
        const QList<QAction*> items = updateMenuItems(&owner);
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[0]->text(), "Version 1.0.0 Beta (10)");
        QVERIFY(!items[0]->isEnabled());
        QCOMPARE(items[1]->text(), "Check for Updates…");
        store->publish(1, entry(10));
        items[1]->trigger();
        QVERIFY(QTest::qWaitFor([&] { return !updater->checking(); }));
        // One fetch came from installing and one from the menu item.
        QCOMPARE(store->fetches, 2);
        QCOMPARE(updater->info(), "Tavrel EPG is up to date (Version 1.0.0 Beta (10)).");
        // The installed updater is shared by the whole process; deleting it also clears
        // installed(), so later tests start without one.
        delete updater.data();
        QVERIFY(!Updater::installed());
    }

    void pictures()
    {
        for (const bool dark : {false, true}) {
            // The theme is a process-wide singleton, so the forced brightness lasts until it is
            // lifted after the loop.
            VeltrumTheme::instance()->setForcedBrightness(dark ? VeltrumBrightness::dark : VeltrumBrightness::light);
            const QString suffix = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
            {
                Window w;
                w.store->publish(1, withNotes(entry(11)));
                QVERIFY(w.check(false));
                const QString path = testsupport::saveUiPicture(w.host.get(), "update", "card-offer" + suffix);
                // Loads the saved file again, so the check covers what was written to disk.
                QVERIFY(testsupport::showsText(QImage(path), 8));
            }
            {
                Window w;
                w.store->publish(1, withNotes(entry(12)));
                nlohmann::json minimum = withNotes(entry(12));
                // The minimum of 12 is above the running build 10, so this release brings up the
                // blocking screen instead of the card.
                minimum["minimum"] = {{"build", 12}, {"reason", "Build 10 loses hand edits made during a feed fetch."}};
                // Empties the queue so that the check meets the answer with the minimum and not
                // the plain offer.
                w.store->answers.clear();
                w.store->publish(2, minimum);
                QVERIFY(w.check(false));
                const QString path = testsupport::saveUiPicture(w.host.get(), "update", "blocking" + suffix);
                QVERIFY(testsupport::showsText(QImage(path), 8));
            }
        }
        VeltrumTheme::instance()->setForcedBrightness(std::nullopt);
    }
};

// Widgets need the QApplication this macro creates. The moc include must follow the class, because
// its Q_OBJECT code is generated from this source file.
QTEST_MAIN(TestUpdateUi)
#include "test_update_ui.moc"
