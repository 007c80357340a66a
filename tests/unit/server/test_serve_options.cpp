// The serve flags: defaults, durations, and --demo only on loopback.
#include <QTest>

#include <CLI/CLI.hpp>
#include <algorithm>

#include "serve_options.h"

using namespace tavrel::server;

namespace {

// The serve flags as the server's command line reads them; throws CLI::ParseError.
ServeOptions parsed(std::vector<std::string> args)
{
    CLI::App serve;
    // Set before the flags are added, since CLI11 copies these defaults into each option as it is
    // created. TakeLast lets a flag given twice use its last value instead of failing.
    serve.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    ServeOptions options;
    addServeOptions(serve, options);
    // CLI11 reads a vector of arguments from the back, so without the reversal "/tmp/d" would come
    // before "--data".
    std::reverse(args.begin(), args.end());
    serve.parse(args);
    return options;
}

}  // namespace

class TestServeOptions : public QObject {
    Q_OBJECT
private slots:
    void durations();
    void parse_data();
    void parse();
    void fetchEvery();
};

void TestServeOptions::durations()
{
    QCOMPARE(parseDuration("90s").value(), int64_t(90));
    QCOMPARE(parseDuration("30m").value(), int64_t(1800));
    QCOMPARE(parseDuration("12h").value(), int64_t(43200));
    QCOMPARE(parseDuration("2d").value(), int64_t(172800));
    // A bare number means seconds here, while --fetch-every below takes it as minutes.
    QCOMPARE(parseDuration("45").value(), int64_t(45));
    // Empty, a unit without a number, an unknown unit, a negative and a fraction each give an
    // empty result and no exception.
    for (const char* bad : {"", "m", "5x", "-3s", "1.5h"})
        QVERIFY2(!parseDuration(bad), bad);
}

void TestServeOptions::parse_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("valid");
    // The smallest command line that parses; most rows add to it, so a refusal comes from the
    // added flags.
    const QStringList base{"--data", "/tmp/d", "--certs", "/tmp/c"};
    QTest::newRow("defaults") << base << true;
    QTest::newRow("no data") << QStringList{"--certs", "/tmp/c"} << false;
    QTest::newRow("demo on loopback") << base
                                             + QStringList{"--demo", "--epg", "127.0.0.1:0", "--console", "localhost:1"}
                                      << true;
    QTest::newRow("demo on ::1") << base + QStringList{"--demo", "--identity", "[::1]:0"} << true;
    QTest::newRow("demo on every address") << base + QStringList{"--demo", "--epg", "0.0.0.0:19443"} << false;
    QTest::newRow("demo on a LAN address") << base + QStringList{"--demo", "--console", "192.168.1.5:9300"} << false;
    QTest::newRow("demo on 127.200.0.9") << base + QStringList{"--demo", "--epg", "127.200.0.9:0"} << true;
    // A host name may begin with "127." and resolve to any address, so comparing the prefix is not
    // enough.
    QTest::newRow("demo on a name under 127.") << base + QStringList{"--demo", "--epg", "127.evil.example:0"} << false;
    QTest::newRow("demo on 127.0.0.1 and more") << base + QStringList{"--demo", "--epg", "127.0.0.1.nip.io:0"} << false;
    QTest::newRow("demo on a v4-mapped address")
        << base + QStringList{"--demo", "--epg", "[::ffff:10.0.0.1]:0"} << false;
    QTest::newRow("public without demo") << base + QStringList{"--epg", "0.0.0.0:443"} << true;
    QTest::newRow("bad duration") << base + QStringList{"--idle-timeout", "soon"} << false;
    QTest::newRow("unknown flag") << base + QStringList{"--fast"} << false;
    QTest::newRow("updates on a port") << base + QStringList{"--updates", "/tmp/u", "--updates-listen", "0.0.0.0:19600"}
                                       << true;
    QTest::newRow("updates without a port")
        << base + QStringList{"--updates", "/tmp/u", "--updates-listen", "localhost"} << false;
    // Ports end at 65535. The address is checked even though --updates is not given.
    QTest::newRow("updates on a bad port") << base + QStringList{"--updates-listen", "127.0.0.1:70000"} << false;
    QTest::newRow("demo updates on a LAN address")
        << base + QStringList{"--demo", "--updates", "/tmp/u", "--updates-listen", "192.168.1.5:19600"} << false;
    QTest::newRow("header-breaking latest") << base + QStringList{"--app-latest", "1.0\n+1"} << false;
}

void TestServeOptions::parse()
{
    QFETCH(QStringList, args);
    QFETCH(bool, valid);
    std::vector<std::string> list;
    for (const auto& a : args)
        list.push_back(a.toStdString());
    try {
        const auto o = parsed(list);
        // Reached only when parsing succeeded, so a row that should have been refused fails here.
        QVERIFY(valid);
        // No row that parses sets these two, so they show the defaults: 30 minutes and 12 hours.
        QCOMPARE(o.idleTimeout, int64_t(1800));
        QCOMPARE(o.sessionLifetime, int64_t(12 * 3600));
    } catch (const CLI::ParseError& e) {
        QVERIFY2(!valid, e.what());
        // A refusal must also carry a message of some length for the person at the command line.
        QVERIFY(std::string(e.what()).size() > 10);
    }
}

void TestServeOptions::fetchEvery()
{
    // Goes through the whole command line, so the flag's own reading of plain numbers is tested
    // and not parseDuration alone.
    const auto fetchEvery = [](const std::string& text) {
        return parsed({"--data", "/tmp/d", "--certs", "/tmp/c", "--fetch-every", text}).fetchEvery;
    };
    QCOMPARE(fetchEvery("5"), int64_t(300));  // a plain number counts minutes
    QCOMPARE(fetchEvery("90s"), int64_t(90));
    // Zero is a valid value and stays zero, unlike the negative number refused below.
    QCOMPARE(fetchEvery("0"), int64_t(0));
    for (const char* bad : {"soon", "-5", "5x", ""})
        QVERIFY_THROWS_EXCEPTION(CLI::ParseError, fetchEvery(bad));
}

QTEST_GUILESS_MAIN(TestServeOptions)
#include "test_serve_options.moc"
