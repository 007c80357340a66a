// The server's command line as a shell script meets it: the admin commands with their
// arguments and flags in any order, and a bad line refused with one line on standard error
// and exit code 2 (1 for a failure of the work itself), storing nothing.
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Runs the server binary as a child process and judges it by its exit code, standard output and
// standard error. Every slot goes through server(), which feeds standard input and returns a Run.
// The refused rows each start from a fresh data directory holding one account, and compare its
// listing before and after the bad line to show that nothing was stored. The binary's path comes
// from the environment variable TAVREL_SERVER, which must be set before the test starts.
class TestServerCommandLine : public QObject {
    Q_OBJECT
private slots:
    void admin();
    void refused_data();
    void refused();
    void help();
};

namespace {

// The exit code starts at -1, which no case here expects, so a default Run fails whichever code it
// is compared with.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// Blocks until the child ends, so calls made one after another see each other's stored changes.
Run server(const QStringList& args, const QByteArray& input = {})
{
    QProcess process;
    process.start(qEnvironmentVariable("TAVREL_SERVER"), args);
    process.write(input);
    // Signals end of input, so a command that reads standard input to its end does not wait until
    // the timeout.
    process.closeWriteChannel();
    // A child that did not start, ran past 60 seconds or crashed gives the default Run: exit code
    // -1 and empty texts, so the failure message shows no standard error.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

const QByteArray kPassword = "a-long-password-1\n";

}  // namespace

void TestServerCommandLine::admin()
{
    QTemporaryDir dir;
    const QString data = dir.path();
    // The order matters: alice and ben must exist before their roles are set or an account is
    // disabled. The lines also vary the layout, with --must-change before the name in one and
    // --data after the command's arguments in another.
    const QStringList steps[] = {
        {"admin", "--data", data, "add-account", "alice", "--roles", "scheduler,viewer"},
        {"admin", "--data", data, "add-person", "--must-change", "ben", "--display-name", "Ben B"},
        {"admin", "--data", data, "set-roles", "account", "alice", "owner"},
        {"admin", "set-roles", "person", "ben", "catalogue", "--data", data},
        {"admin", "--data", data, "disable", "account", "alice"},
    };
    for (const auto& step : steps) {
        const Run run = server(step, kPassword);
        QVERIFY2(run.exitCode == 0, qPrintable(step.join(' ') + ": " + run.err));
    }
    const Run totp = server({"admin", "--data", data, "enrol-totp", "person", "ben"});
    QCOMPARE(totp.exitCode, 0);
    QVERIFY2(totp.out.startsWith("otpauth://totp/"), qPrintable(totp.out));

    const Run list = server({"admin", "--data", data, "list"});
    QCOMPARE(list.exitCode, 0);
    // Expects the sum of all the steps. Alice was added as scheduler and viewer but lists only
    // ROLE_OWNER, so set-roles replaces the roles rather than adding to them. The second-factor
    // mark comes from enrol-totp.
    QCOMPARE(list.out, QString("account alice roles=ROLE_OWNER disabled\n"
                               "person ben roles=ROLE_CATALOGUE second-factor must-change\n"));
}

void TestServerCommandLine::refused_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    // The error is matched as a substring of standard error, so a row can name just the offending
    // word.
    QTest::addColumn<QString>("error");
    // DATA stands for a data directory holding the account alice.
    QTest::newRow("unknown command") << QStringList{"fly"} << 2 << "fly";
    QTest::newRow("unknown serve flag") << QStringList{"serve", "--data", "DATA", "--certs", "DATA", "--fast"} << 2
                                        << "tavrel-epg-server serve: ";
    QTest::newRow("serve without certificates") << QStringList{"serve", "--data", "DATA"} << 2 << "--certs";
    // The value starts with digits, so a parser that stopped at the first other character would
    // accept it.
    QTest::newRow("bad whole number") << QStringList{"serve", "--data", "DATA", "--certs", "DATA", "--workers", "010x"}
                                      << 2 << "--workers";
    QTest::newRow("pki without a directory") << QStringList{"pki"} << 2 << "--out";
    QTest::newRow("admin without data") << QStringList{"admin", "list"} << 2 << "--data";
    // An empty text is contained in every string, so this row rests on the exit code and the
    // one-line check.
    QTest::newRow("admin without a command") << QStringList{"admin", "--data", "DATA"} << 2 << "";
    QTest::newRow("unknown admin command")
        << QStringList{"admin", "--data", "DATA", "promote", "account", "alice"} << 2 << "promote";
    QTest::newRow("unknown kind") << QStringList{"admin", "--data", "DATA", "disable", "group", "alice"} << 2
                                  << "group";
    QTest::newRow("missing name") << QStringList{"admin", "--data", "DATA", "enable", "account"} << 2 << "NAME";
    QTest::newRow("unknown role") << QStringList{"admin", "--data", "DATA", "set-roles", "account", "alice", "pilot"}
                                  << 2 << "Unknown role \"pilot\"";
    // The valid role comes first, so the whole list has to be checked before carl is stored; the
    // listing afterwards would show him.
    QTest::newRow("unknown role to add") << QStringList{"admin", "--data",  "DATA",       "add-account",
                                                        "carl",  "--roles", "owner,pilot"}
                                         << 2 << "Unknown role \"pilot\"";
    // The same flag is accepted by add-person in admin(), so flags are checked per command.
    QTest::newRow("unknown admin flag") << QStringList{"admin",       "--data", "DATA",
                                                       "add-account", "carl",   "--must-change"}
                                        << 2 << "--must-change";
    // From here on the line itself is well formed and the work fails, hence exit code 1.
    QTest::newRow("existing account") << QStringList{"admin", "--data", "DATA", "add-account", "alice"} << 1
                                      << "The console account alice exists already.";
    QTest::newRow("unknown account") << QStringList{"admin", "--data", "DATA", "disable", "account", "zed"} << 1
                                     << "There is no console account zed.";
    QTest::newRow("missing data directory")
        << QStringList{"admin", "--data", "/nonexistent/tavrel", "list"} << 1 << "/nonexistent/tavrel does not exist";
}

void TestServerCommandLine::refused()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QCOMPARE(server({"admin", "--data", dir.path(), "add-account", "alice"}, kPassword).exitCode, 0);
    const Run before = server({"admin", "--data", dir.path(), "list"});

    // The match is case-sensitive, so the flag --data is left alone. QFETCH made a local copy, so
    // the row's own data keeps its placeholder.
    args.replaceInStrings("DATA", dir.path());
    const Run run = server(args, kPassword);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.contains(error), qPrintable(run.err));
    // One line that a person can read, and nothing stored.
    QVERIFY2(run.err.trimmed().count('\n') == 0 && run.err.trimmed().size() > 10, qPrintable(run.err));
    QCOMPARE(server({"admin", "--data", dir.path(), "list"}).out, before.out);
}

void TestServerCommandLine::help()
{
    const QStringList flags[] = {
        {"--help"}, {"serve", "--help"}, {"pki", "-h"}, {"admin", "--help"}, {"admin", "revise", "--help"}};
    for (const auto& args : flags) {
        const Run run = server(args);
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.contains("Usage:"), qPrintable(run.out));
    }
    // A bare run shows the commands, but is still not a successful run.
    const Run bare = server({});
    // The usage text goes to standard error here, while a requested --help prints it on standard
    // output with exit code 0.
    QCOMPARE(bare.exitCode, 2);
    QVERIFY2(bare.err.contains("Usage:") && bare.err.contains("serve"), qPrintable(bare.err));
    const QString serve = server({"serve", "--help"}).out;
    for (const char* flag : {"--data DIR", "--fetch-every MINUTES", "--updates-listen HOST:PORT", "Durations are"})
        QVERIFY2(serve.contains(flag), flag);
}

QTEST_GUILESS_MAIN(TestServerCommandLine)
#include "test_server_command_line.moc"
