// The remembered session against a real Secret Service: the test runs itself inside its
// own D-Bus session with a keyring daemon it unlocks, so nothing touches a real keyring.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

#include "state/keychain_session_store.h"
#include "support/run_task.h"

namespace {

// Plants text under a key without going through the store, so a test can hold an entry the store
// itself would not write. The strings are taken by value because the coroutine reads its own
// copies, whatever the caller's do meanwhile.
QCoro::Task<> writeRaw(QString key, QString text)
{
    QKeychain::WritePasswordJob job(KeychainSessionStore::service);
    // The job lives in the coroutine frame, so it must not delete itself when it finishes; that
    // would free it a second time.
    job.setAutoDelete(false);
    job.setKey(key);
    job.setTextData(text);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
}

// Asks the service directly whether a key has an entry, past whatever the store makes of its
// content. A failed read of any kind counts as no entry.
QCoro::Task<bool> exists(QString key)
{
    QKeychain::ReadPasswordJob job(KeychainSessionStore::service);
    job.setAutoDelete(false);
    job.setKey(key);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
    co_return job.error() == QKeychain::NoError;
}

}  // namespace

class TestKeychain : public QObject {
    Q_OBJECT
private slots:
    // Slots run in the order declared, and this one needs the empty keyring: the other leaves an
    // entry behind.
    void writeReadClear();
    void damagedEntriesReadAsNone();
};

void TestKeychain::writeReadClear()
{
    KeychainSessionStore store;
    QCOMPARE(run(store.read(), 30000), std::nullopt);
    const SavedSession session{QStringLiteral("ana"), QStringLiteral("tok-1"), true};
    run(store.write(session), 30000);
    QCOMPARE(run(store.read(), 30000), std::optional<SavedSession>(session));
    // The profile entry is planted by hand to show that clear removes this key as well as the
    // session's.
    run(writeRaw(KeychainSessionStore::profileKey, QStringLiteral("{}")), 30000);
    run(store.clear(), 30000);
    QCOMPARE(run(store.read(), 30000), std::nullopt);
    QVERIFY(!run(exists(KeychainSessionStore::profileKey), 30000));
}

void TestKeychain::damagedEntriesReadAsNone()
{
    KeychainSessionStore store;
    // Broken in turn: no JSON at all, an array where an object belongs, a missing token, and a
    // username that is a number.
    for (const char* text : {"not json", "[1,2]", R"({"username":"ana"})", R"({"username":1,"token":"t"})"}) {
        run(writeRaw(KeychainSessionStore::sessionKey, QString::fromUtf8(text)), 30000);
        QCOMPARE(run(store.read(), 30000), std::nullopt);
    }
    // A missing identity flag is no damage: the entry reads as a session with the flag false.
    run(writeRaw(KeychainSessionStore::sessionKey, QStringLiteral(R"({"username":"ana","token":"t"})")), 30000);
    QCOMPARE(run(store.read(), 30000)->identity, false);
}

int main(int argc, char** argv)
{
    // First pass: start again inside a private D-Bus session.
    if (qEnvironmentVariableIsEmpty("TAVREL_KEYRING_SESSION")) {
        // The child process inherits this mark and takes the second pass; without it each pass
        // would start another.
        qputenv("TAVREL_KEYRING_SESSION", "1");
        QStringList args{QStringLiteral("--"), QString::fromLocal8Bit(argv[0])};
        for (int i = 1; i < argc; ++i)
            args << QString::fromLocal8Bit(argv[i]);
        return QProcess::execute(QStringLiteral("dbus-run-session"), args);
    }
    QCoreApplication app(argc, argv);
    // A keyring of this run only: a keyring kept from an earlier run would hold its
    // entries, and a test run by hand must never open the user's own.
    QTemporaryDir home;
    if (!home.isValid()) {
        qCritical("no temporary folder for the keyring");
        return 1;
    }
    // The folders must be set before the daemon starts, as it takes its environment from this
    // process.
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + QStringLiteral("/.local/share")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.path() + QStringLiteral("/.cache")));
    QDir().mkpath(home.path() + QStringLiteral("/.cache"));
    QDir().mkpath(home.path() + QStringLiteral("/.local/share/keyrings"));
    QProcess daemon;
    daemon.start(QStringLiteral("gnome-keyring-daemon"),
                 {QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    // The daemon reads the password from its standard input up to the end of the stream, so the
    // channel has to be closed before waiting.
    daemon.write("test-password");
    daemon.closeWriteChannel();
    // The started process ends once the daemon has gone to the background, so finishing here means
    // ready, not stopped.
    if (!daemon.waitForFinished(30000)) {
        qCritical("gnome-keyring-daemon did not start");
        return 1;
    }
    for (const QByteArray& line : daemon.readAllStandardOutput().split('\n')) {
        const int eq = line.indexOf('=');
        // Only NAME=value lines are taken, split at the first equals sign: A=b=c sets A to b=c.
        // Blank lines give -1 and are skipped.
        if (eq > 0)
            qputenv(line.left(eq).constData(), line.mid(eq + 1));
    }
    TestKeychain test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_keychain.moc"
