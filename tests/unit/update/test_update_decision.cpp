/*
 * Checks three parts the updater builds on: the decision from manifest entry, server minimum and
 * refusal; the reading of those server hints from call metadata; and the file that remembers the
 * highest manifest number. The first two are table-driven: each _data slot fills rows that the
 * slot of the same name fetches and compares. The decision rows turn the result into one line of
 * text, so need, target build and reason are compared together. The store tests work in temporary
 * folders and change the file behind the store's back.
 */
#include <optional>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "update/seq_store.h"
#include "update/server_signals.h"
#include "update/update_decision.h"
#include "update/update_exception.h"

// QTest passes table columns around as meta types, which is why the optional types used in
// addColumn and QFETCH are declared here.
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// The version follows from the build: 11 gives "1.0.1" and 10 gives "1.0.0". For 9 it is "1.0.-1",
// which does no harm because the decision rests on the build number.
AppEntry entry(qint64 latest, std::optional<MinimumBuild> minimum = std::nullopt, QList<Withdrawn> withdrawn = {})
{
    Release release{QStringLiteral("1.0.%1").arg(latest - 10),
                    latest,
                    QStringLiteral("https://u/a.zip"),
                    QString(64, 'a'),
                    10,
                    QString()};
    return AppEntry{QStringLiteral("com.veltrum.tavrel-epg"), release, minimum, withdrawn};
}

QString describe(const UpdateDecision& d)
{
    // Indexed by the numeric value of the need, so the order of these words must follow the order
    // of the enum's values.
    const char* need[] = {"none", "optional", "mandatory"};
    QString text = QLatin1String(need[int(d.need)]);
    // The target is written just when there is a release to go to, so "mandatory to 11: ..." and
    // "mandatory: ..." tell apart an update that can be installed from one with nothing to
    // install.
    if (d.release)
        text += QStringLiteral(" to %1").arg(d.release->build);
    if (!d.reason.isEmpty())
        text += QStringLiteral(": ") + d.reason;
    return text;
}

}  // namespace

// Whether this build (10) must, may or need not update, from the manifest and the server.
class TestUpdateDecision : public QObject {
    Q_OBJECT

private slots:
    // Rows with two causes at once fix which one supplies the reason: a manifest minimum or a
    // withdrawal comes before the server's minimum, and the server's minimum comes before its
    // refusal.
    void decide_data()
    {
        QTest::addColumn<std::optional<AppEntry>>("manifest");
        QTest::addColumn<std::optional<qint64>>("serverMinimum");
        QTest::addColumn<std::optional<QString>>("refusal");
        QTest::addColumn<QString>("want");

        // Named, typed empties are needed because a row's values must have exactly the column's
        // type; a bare std::nullopt would not match.
        const std::optional<qint64> noMinimum;
        const std::optional<QString> noRefusal;
        const std::optional<AppEntry> noEntry;
        QTest::newRow("nothing known") << noEntry << noMinimum << noRefusal << "none";
        QTest::newRow("latest is this build, whatever its version")
            << std::optional(entry(10)) << noMinimum << noRefusal << "none";
        QTest::newRow("latest older") << std::optional(entry(9)) << noMinimum << noRefusal << "none";
        QTest::newRow("newer build") << std::optional(entry(11)) << noMinimum << noRefusal << "optional to 11";
        // The empty reason makes the decision build its own sentence from both numbers, here 10
        // and 12.
        QTest::newRow("manifest minimum without reason")
            << std::optional(entry(12, MinimumBuild{12, {}})) << noMinimum << noRefusal
            << "mandatory to 12: This version is no longer supported (build 10, minimum 12).";
        QTest::newRow("manifest minimum wins over the server's")
            << std::optional(entry(12, MinimumBuild{12, QStringLiteral("Security fix.")})) << std::optional<qint64>(11)
            << noRefusal << "mandatory to 12: Security fix.";
        // A minimum is the lowest build still allowed, so build 10 meets a minimum of 10 and the
        // newer build 11 stays a mere offer.
        QTest::newRow("minimum at this build is no reason")
            << std::optional(entry(11, MinimumBuild{10, {}})) << noMinimum << noRefusal << "optional to 11";
        // Build 9 in the list does not concern build 10; the second item does, and with no reason
        // given the standard sentence is used.
        QTest::newRow("withdrawn without reason")
            << std::optional(entry(11, std::nullopt, {{9, {}}, {10, {}}})) << noMinimum << noRefusal
            << "mandatory to 11: This version (build 10) has been withdrawn.";
        // The latest release is build 10 itself, so the update is mandatory while no target is
        // named: the expected text has no "to".
        QTest::newRow("withdrawn wins over the server minimum")
            << std::optional(entry(10, std::nullopt, {{10, QStringLiteral("Loses edits.")}}))
            << std::optional<qint64>(11) << noRefusal << "mandatory: Loses edits.";
        QTest::newRow("server minimum without a manifest")
            << noEntry << std::optional<qint64>(11) << noRefusal
            << "mandatory: The server requires build 11 or newer (this is build 10).";
        QTest::newRow("server minimum at this build")
            << std::optional(entry(11)) << std::optional<qint64>(10) << noRefusal << "optional to 11";
        QTest::newRow("server minimum wins over its refusal")
            << noEntry << std::optional<qint64>(11) << std::optional<QString>(QStringLiteral("Please update."))
            << "mandatory: The server requires build 11 or newer (this is build 10).";
        QTest::newRow("refusal") << std::optional(entry(11)) << noMinimum
                                 << std::optional<QString>(QStringLiteral("Please update."))
                                 << "mandatory to 11: Please update.";
        // An optional that holds an empty text is not the same as noRefusal: the server did
        // refuse, it just gave no sentence, and a standard one takes its place.
        QTest::newRow("refusal without a sentence") << noEntry << noMinimum << std::optional<QString>(QString())
                                                    << "mandatory: The server refused this version.";
    }

    void decide()
    {
        QFETCH(std::optional<AppEntry>, manifest);
        QFETCH(std::optional<qint64>, serverMinimum);
        QFETCH(std::optional<QString>, refusal);
        // The leading :: is needed because this slot has the same name and would otherwise hide
        // the free function. The 10 is the running build that the rows are written for.
        QTEST(describe(::decide(10, manifest, serverMinimum, refusal)), "want");
    }

    void fromMetadata_data()
    {
        QTest::addColumn<CallMetadata>("metadata");
        QTest::addColumn<std::optional<qint64>>("latest");
        QTest::addColumn<std::optional<qint64>>("minimum");
        QTest::addColumn<std::optional<QString>>("refusal");

        const std::optional<qint64> none;
        const std::optional<QString> noRefusal;
        auto md = [](std::initializer_list<std::pair<const char*, const char*>> pairs) {
            CallMetadata m;
            for (const auto& [k, v] : pairs)
                m.insert(k, v);
            return m;
        };
        QTest::newRow("nothing") << md({{"content-type", "application/grpc"}}) << none << none << noRefusal;
        // The two headers differ in form: the latest is a version with the build after a plus, the
        // minimum a bare number. Spaces around the value are ignored, so " 1.0.1+11 " gives 11.
        QTest::newRow("latest and minimum")
            << md({{"x-veltrum-app-latest", " 1.0.1+11 "}, {"x-veltrum-app-minimum", "9"}}) << std::optional<qint64>(11)
            << std::optional<qint64>(9) << noRefusal;
        // Splitting at the first plus would leave "rc+12", which is no number; the last one gives
        // 12.
        QTest::newRow("build after the last plus")
            << md({{"x-veltrum-app-latest", "1.0.1+rc+12"}}) << std::optional<qint64>(12) << none << noRefusal;
        // A build counts only with a version in front of the plus, so "+11" yields nothing, just
        // as a plain "11" does below.
        QTest::newRow("plus first") << md({{"x-veltrum-app-latest", "+11"}}) << none << none << noRefusal;
        QTest::newRow("no number after the plus")
            << md({{"x-veltrum-app-latest", "1.0.1+eleven"}}) << none << none << noRefusal;
        QTest::newRow("no plus") << md({{"x-veltrum-app-latest", "11"}}) << none << none << noRefusal;
        QTest::newRow("minimum not a number") << md({{"x-veltrum-app-minimum", "ten"}}) << none << none << noRefusal;
        // The escapes are the three UTF-8 bytes of U+2014, so they have to be decoded as bytes
        // first and as text afterwards. The spaces before the prefix and after its colon are
        // dropped.
        QTest::newRow("refusal, percent-encoded")
            << md({{"grpc-status", "9"},
                   {"grpc-message", "  app-update-required: Please update to 1.0.1 %E2%80%94 now."}})
            << none << none << std::optional<QString>(QStringLiteral("Please update to 1.0.1 \u2014 now."));
        QTest::newRow("refusal without a sentence")
            << md({{"grpc-status", "9"}, {"grpc-message", "app-update-required:"}}) << none << none
            << std::optional<QString>(QString());
        // A percent sign without two hex digits is no escape; the text stays "100%" and the
        // refusal still counts.
        QTest::newRow("malformed escape kept as it came")
            << md({{"grpc-status", "9"}, {"grpc-message", "app-update-required: 100%"}}) << none << none
            << std::optional<QString>(QStringLiteral("100%"));
        QTest::newRow("status 9, another message")
            << md({{"grpc-status", "9"}, {"grpc-message", "This channel takes no feed."}}) << none << none << noRefusal;
        // A refusal needs both marks, status 9 and the prefix; the row above has only the status,
        // this one only the prefix.
        QTest::newRow("the prefix under another status")
            << md({{"grpc-status", "7"}, {"grpc-message", "app-update-required: Please update."}}) << none << none
            << noRefusal;
    }

    void fromMetadata()
    {
        QFETCH(CallMetadata, metadata);
        const ServerSignals read = ServerSignals::fromMetadata(metadata);
        QTEST(read.latestBuild, "latest");
        QTEST(read.minimumBuild, "minimum");
        QTEST(read.refusal, "refusal");
    }

    void seqStore()
    {
        QTemporaryDir home;
        // Neither "a" nor "update" exists yet, so accept() has to create the whole path.
        const QString dir = home.filePath(QStringLiteral("a/update"));
        SeqStore store(dir);
        QCOMPARE(store.highest(), 0);  // no file yet

        store.accept(7);
        // A second store on the same folder proves that the 7 reached the disk and is not just
        // remembered by the first object.
        QCOMPARE(SeqStore(dir).highest(), 7);
        const QDateTime written = QFileInfo(dir + QStringLiteral("/seq.json")).lastModified();
        // The pause makes a rewrite visible: without it a second write could carry the same
        // modification time as the first.
        QTest::qWait(20);
        store.accept(7);  // equal: the file is not rewritten
        store.accept(5);
        QCOMPARE(store.highest(), 7);
        QCOMPARE(QFileInfo(dir + QStringLiteral("/seq.json")).lastModified(), written);
        // Nothing but the final file may remain, so a write that goes through a helper file must
        // clean it up.
        QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList{QStringLiteral("seq.json")});

        // A text cut short, a number given as text and a wrong outer type each read as 0 and do
        // not throw. That highest() drops from 7 to 0 also shows that it reads the file on each
        // call.
        for (const QByteArray& corrupt :
             {QByteArray("{\"seq\": "), QByteArray("{\"seq\": \"9\"}"), QByteArray("[9]")}) {
            QFile file(dir + QStringLiteral("/seq.json"));
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(corrupt);
            file.close();
            QCOMPARE(store.highest(), 0);
        }
        // A damaged file does not block the store: since it counts as 0, the 8 is accepted and
        // replaces it.
        store.accept(8);
        QCOMPARE(store.highest(), 8);
    }

    void seqStoreThatCannotWrite()
    {
        QTemporaryDir home;
        // A plain file at that path stops the folder from being created whatever rights the test
        // runs with, which taking away write permission would not do for an administrator.
        QFile blocker(home.filePath(QStringLiteral("update")));  // a file where the folder should be
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY_THROWS_EXCEPTION(UpdateException, SeqStore(blocker.fileName()).accept(3));
    }
};

QTEST_GUILESS_MAIN(TestUpdateDecision)
#include "test_update_decision.moc"
