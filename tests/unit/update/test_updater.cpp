/*
 * Drives a whole Updater through its checks, server hints and the start of an installation, with a
 * fake store in place of the network for manifests. Each test queues answers with publish() or
 * fail(), starts a check directly or through a server signal, waits until checking() is false and
 * then reads the updater's state. Decisions, messages and phases live in the updater, while the
 * highest manifest number lies on disk in its update directory. The running build is 10
 * throughout, so entry(11) is an offer and entry(10) is not.
 */
#include <memory>

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include "fake_update_store.h"
#include "update/seq_store.h"
#include "update/updater.h"

using update_test_data::entry;

namespace {

// An updater over a fake store, with its own update directory.
struct Rig {
    // Declared before the updater and therefore destroyed after it, so the directory outlives the
    // object that writes to it.
    QTemporaryDir dir;
    std::shared_ptr<FakeUpdateStore> store = std::make_shared<FakeUpdateStore>();
    std::unique_ptr<Updater> updater;

    explicit Rig(QString executable = {})
    {
        // A fresh directory for each rig means that no manifest number has been seen yet, so a
        // test may start at any sequence number.
        updater = std::make_unique<Updater>(store->config(store, dir.filePath(QStringLiteral("update")), executable));
    }

    // Runs a check and waits for its end.
    bool check(bool explicitly)
    {
        // The two entry points differ in what the user is shown afterwards. The condition is
        // tested before any waiting, so a check that has already ended is fine; after five seconds
        // the result is false.
        explicitly ? updater->checkNow() : updater->checkAtLaunch();
        return QTest::qWaitFor([&] { return !updater->checking(); }, 5000);
    }
};

// Status 9 alone is no refusal; whether these trailers count as one depends on the prefix in the
// message.
CallMetadata refusalTrailers(const QByteArray& message)
{
    CallMetadata trailers;
    trailers.insert("grpc-status", "9");
    trailers.insert("grpc-message", message);
    return trailers;
}

}  // namespace

// The updater's checks, the hints of the server and what the user is shown for each.
class TestUpdater : public QObject {
    Q_OBJECT

private slots:
    void explicitCheckWithNothingNewSaysSo()
    {
        Rig rig;
        rig.store->publish(3, entry(10, "1.0.0-hotfix"));  // this build under another version text
        QVERIFY(rig.check(true));
        QCOMPARE(rig.updater->decision().need, UpdateNeed::none);
        QCOMPARE(rig.updater->info(), "Tavrel EPG is up to date (Version 1.0.0 Beta (10)).");
        QCOMPARE(rig.updater->phase(), UpdatePhase::idle);
        // Accepting a manifest also records its number, even when it offers nothing new; later
        // checks measure against it.
        QCOMPARE(SeqStore(rig.updater->updateDir()).highest(), 3);

        rig.updater->clearInfoAndError();
        QVERIFY(!rig.updater->info());
    }

    void laterHidesTheOfferUntilAnotherReleaseOrAnExplicitCheck()
    {
        Rig rig;
        rig.store->publish(1, entry(11));
        QVERIFY(rig.check(false));
        QCOMPARE(rig.updater->decision().need, UpdateNeed::optional);
        QCOMPARE(rig.updater->decision().release->build, 11);
        QVERIFY(!rig.updater->info());  // a background check says nothing when up to date or not

        rig.updater->later();
        QVERIFY(rig.updater->dismissed());
        // A new manifest number with the same build 11: the dismissal belongs to the release, not
        // to the manifest.
        rig.store->publish(2, entry(11));
        QVERIFY(rig.check(false));
        QVERIFY(rig.updater->dismissed());  // the same release: still hidden

        rig.store->publish(3, entry(12));
        QVERIFY(rig.check(false));
        QVERIFY(!rig.updater->dismissed());  // a newer one is offered again

        rig.updater->later();
        // Number 3 a second time is allowed, since only a lower one is refused. The release is
        // unchanged too, so it is the explicit check that brings the offer back.
        rig.store->publish(3, entry(12));
        QVERIFY(rig.check(true));
        QVERIFY(!rig.updater->dismissed());
    }

    void olderManifestIsRefused()
    {
        Rig rig;
        rig.store->publish(7, entry(11));
        QVERIFY(rig.check(false));
        // Validly published but numbered 5 after 7, so an old manifest cannot take the offer of
        // build 11 back.
        rig.store->publish(5, entry(10));
        QVERIFY(rig.check(true));
        QCOMPARE(rig.updater->error(), "The update manifest is older than one already seen (5 < 7); it was refused.");
        QCOMPARE(rig.updater->entry()->latest.build, 11);  // nothing of it was used
        // The refused number must not lower the stored one, or the next old manifest would pass.
        QCOMPARE(SeqStore(rig.updater->updateDir()).highest(), 7);
    }

    void failuresShowOnlyWhenAskedOrMandatory()
    {
        Rig rig;
        rig.store->fail(QStringLiteral("The update store did not answer in time."));
        // The user did not ask for this check, so its failure leaves neither an error nor a
        // changed phase.
        QVERIFY(rig.check(false));
        QVERIFY(!rig.updater->error());
        QCOMPARE(rig.updater->phase(), UpdatePhase::idle);

        rig.store->answers.append(
            QByteArray("{\"schema\": 1, \"key_id\": \"k\", \"payload\": \"e30=\", \"sig\": \"\"}"));
        QVERIFY(rig.check(true));
        QCOMPARE(rig.updater->error(), "The update signature has the wrong length.");

        // Mandatory: the retry that finds nothing shows its failure, also in the background.
        rig.updater->noteSignals(ServerSignals{std::nullopt, 12, std::nullopt});
        // The signal started this check by itself. Both answers queued above are used up, so the
        // fetch fails, and since the update is now mandatory the failure is shown.
        QVERIFY(QTest::qWaitFor([&] { return !rig.updater->checking(); }));
        QCOMPARE(rig.updater->decision().need, UpdateNeed::mandatory);
        QCOMPARE(rig.updater->error(), "Cannot reach the update store (Connection refused).");
    }

    void eachAnnouncedBuildChecksOnce()
    {
        Rig rig;
        // Carries just the latest build, with no minimum and no refusal, so these signals can lead
        // to a check but not to a mandatory update.
        auto latest = [](qint64 build) { return ServerSignals{build, std::nullopt, std::nullopt}; };
        rig.updater->noteSignals(latest(10));  // this build: nothing to ask
        rig.updater->noteSignals(latest(11));
        QVERIFY(QTest::qWaitFor([&] { return !rig.updater->checking(); }));
        // Nothing was published, so the first check for 11 brought no release, and still the
        // repeated signal starts no other: the count stays at 1 until 12 is announced.
        rig.updater->noteSignals(latest(11));
        QCOMPARE(rig.store->fetches, 1);
        rig.updater->noteSignals(latest(12));
        QVERIFY(QTest::qWaitFor([&] { return !rig.updater->checking(); }));
        QCOMPARE(rig.store->fetches, 2);
    }

    void refusalOnAnyCallMakesTheUpdateMandatory()
    {
        Rig rig;
        rig.store->publish(1, entry(11));
        // Installed as the program-wide observer, the updater is reached through installed(), the
        // way a finished call would reach it.
        CallObserver::install(rig.updater.get());
        QSignalSpy spy(rig.updater.get(), &Updater::changed);

        // Two refusals in a row: the later sentence replaces this one, as the reason below shows.
        CallObserver::installed()->observeCall(CallObserver::Part::Trailers,
                                               refusalTrailers("app-update-required: This channel takes no feed."));
        CallObserver::installed()->observeCall(CallObserver::Part::Trailers,
                                               refusalTrailers("app-update-required: Please update %E2%80%94 today."));
        // Read without waiting: the refusal takes effect within observeCall(), before any manifest
        // has arrived.
        QCOMPARE(rig.updater->decision().need, UpdateNeed::mandatory);
        QCOMPARE(rig.updater->decision().reason, QStringLiteral("Please update \u2014 today."));
        QVERIFY(!spy.isEmpty());

        // The first mandatory state asks the manifest for the release to install.
        QVERIFY(QTest::qWaitFor([&] { return !rig.updater->checking(); }));
        QCOMPARE(rig.updater->decision().release->build, 11);
        // Two refusals led to a single fetch, because the state was already mandatory at the
        // second one.
        QCOMPARE(rig.store->fetches, 1);

        // Another status 9 changes nothing.
        const UpdateDecision before = rig.updater->decision();
        rig.updater->observeCall(CallObserver::Part::Trailers, refusalTrailers("This channel takes no feed."));
        QCOMPARE(rig.updater->decision(), before);
        // The observer was installed as a raw pointer, so it would dangle if the destructor did
        // not take it out.
        rig.updater.reset();
        QVERIFY(!CallObserver::installed());  // an updater that goes takes itself out
    }

    void serverMinimumAndManifestReasons()
    {
        Rig rig;
        rig.updater->noteSignals(ServerSignals{std::nullopt, 11, std::nullopt});
        QCOMPARE(rig.updater->decision().reason, "The server requires build 11 or newer (this is build 10).");
        QVERIFY(QTest::qWaitFor([&] { return !rig.updater->checking(); }));

        nlohmann::json withMinimum = entry(12);
        // From here both minimums lie above build 10, the server's 11 and the manifest's 12. The
        // manifest's sentence replaces the server's, so the reason does not simply stay with
        // whichever came first.
        withMinimum["minimum"] = {{"build", 12}};
        rig.store->publish(4, withMinimum);
        QVERIFY(rig.check(true));
        QCOMPARE(rig.updater->decision().reason, "This version is no longer supported (build 10, minimum 12).");
        // Even an explicit check gives no "up to date" note while an update is mandatory.
        QVERIFY(!rig.updater->info());
    }

    void installNeedsARelease()
    {
        Rig rig;
        // No check has run, so no release is known; the error is there at once and the phase does
        // not leave idle.
        rig.updater->installNow();
        QCOMPARE(rig.updater->error(), "There is no newer version in the update store to install.");
        QCOMPARE(rig.updater->phase(), UpdatePhase::idle);
    }

    void installNeedsABundle()
    {
        // A program path outside any app bundle. A release is on offer, so the location is the one
        // thing in the way.
        Rig rig(QStringLiteral("/opt/build/bin/tavrel-epg"));
        rig.store->publish(1, entry(11));
        QVERIFY(rig.check(false));
        QCOMPARE(rig.updater->locationProblem(),
                 "This copy of Tavrel EPG is not running from an app bundle, so it cannot update itself.");
        rig.updater->installNow();
        QCOMPARE(rig.updater->error(), *rig.updater->locationProblem());
        QCOMPARE(rig.updater->phase(), UpdatePhase::idle);
    }

    void installRunsFromIdleOnlyAndReportsItsFailure()
    {
        QTemporaryDir apps;
        const QString program = apps.filePath(QStringLiteral("Tavrel EPG.app/Contents/bin/tavrel-epg"));
        // Just the folders are created and no program file; the location is accepted even so.
        QVERIFY(QDir().mkpath(QFileInfo(program).path()));
        // An update server that takes the connection and never answers.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        Rig rig(program);
        nlohmann::json offered = entry(11);
        // The port is known only once the server listens, so the address is put into the entry
        // afterwards.
        offered["latest"]["zip_url"] =
            QStringLiteral("https://localhost:%1/a.zip").arg(silent.serverPort()).toStdString();
        rig.store->publish(1, offered);
        QVERIFY(rig.check(false));
        QVERIFY(!rig.updater->locationProblem());

        rig.updater->installNow();
        // The phase changes within installNow(), before the event loop runs again, so the two
        // calls below already meet a running installation.
        QCOMPARE(rig.updater->phase(), UpdatePhase::downloading);
        QCOMPARE(rig.updater->progress(), 0.0);
        rig.updater->checkNow();  // no check while an installation runs
        rig.updater->installNow();  // nor a second installation
        // The one fetch is that of the check before the installation; checkNow() added none.
        QCOMPARE(rig.store->fetches, 1);
        QCOMPARE(rig.updater->phase(), UpdatePhase::downloading);
        rig.updater.reset();  // gone mid-download: the download ends on its own, touching nothing

        // A second rig has its own directory and store, so number 1 can be used again and nothing
        // of the interrupted download carries over.
        Rig insecure(program);
        // The check accepts the entry with this plain http address; it is refused only when the
        // installation starts.
        offered["latest"]["zip_url"] = "http://localhost/a.zip";
        insecure.store->publish(1, offered);
        QVERIFY(insecure.check(false));
        insecure.updater->installNow();
        // The failure may arrive through the event loop, so the phase is polled until it is idle
        // again, and the error is compared after that.
        QTRY_COMPARE(insecure.updater->phase(), UpdatePhase::idle);
        QCOMPARE(insecure.updater->error(), "The update address is not a secure web address.");
    }
};

QTEST_GUILESS_MAIN(TestUpdater)
#include "test_updater.moc"
