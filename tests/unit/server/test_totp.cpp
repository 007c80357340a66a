// One-time codes against the published SHA-1 test vectors, the ±1 step window, base32 and
// the form of tokens.
#include <QTest>

#include "auth/token.h"
#include "auth/totp.h"

namespace totp = tavrel::server::totp;

class TestTotp : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs this with vectors() by the _data suffix and runs that test once per row.
    // Column names and types must match its QFETCH lines.
    void vectors_data();
    void vectors();
    void window();
    void base32();
    void tokens();
};

void TestTotp::vectors_data()
{
    QTest::addColumn<qint64>("time");
    QTest::addColumn<QString>("code");
    // The 8-digit published codes, cut to their last 6 digits.
    QTest::newRow("59") << qint64(59) << "287082";
    // Codes are text because leading zeros count. This row and the next lie either side of the
    // step boundary at 1111111110, so two seconds apart they give different codes.
    QTest::newRow("1111111109") << qint64(1111111109) << "081804";
    QTest::newRow("1111111111") << qint64(1111111111) << "050471";
    QTest::newRow("1234567890") << qint64(1234567890) << "005924";
    QTest::newRow("2000000000") << qint64(2000000000) << "279037";
    // Too large for 32 bits, so a time narrowed on the way would give another code.
    QTest::newRow("20000000000") << qint64(20000000000) << "353130";
}

void TestTotp::vectors()
{
    QFETCH(qint64, time);
    QFETCH(QString, code);
    // Twenty bytes are 160 bits, which fill exactly 32 base32 characters without padding.
    const std::string secret = totp::base32Encode("12345678901234567890");
    QCOMPARE(secret, std::string("GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ"));
    QCOMPARE(QString::fromStdString(totp::code(secret, time)), code);
}

void TestTotp::window()
{
    const std::string secret = totp::newSecret();
    const int64_t now = 1800000000;  // a step boundary
    // The result is the step whose code matched, not the current one: with now / 30 = 60000000,
    // the loop expects 59999999, 60000000 and 60000001.
    for (int step : {-1, 0, 1})
        QCOMPARE(totp::acceptedStep(secret, totp::code(secret, now + step * 30), now), std::optional(now / 30 + step));
    QVERIFY(!totp::acceptedStep(secret, totp::code(secret, now + 60), now));
    QVERIFY(!totp::acceptedStep(secret, totp::code(secret, now - 60), now));
    // Malformed codes, and the malformed secret below, give no step rather than an exception.
    QVERIFY(!totp::acceptedStep(secret, "", now));
    QVERIFY(!totp::acceptedStep(secret, "12345", now));
    QVERIFY(!totp::acceptedStep("not base32!", "123456", now));
}

void TestTotp::base32()
{
    // The last string is given its length because it starts with a NUL byte, which would otherwise
    // end it at once.
    for (const std::string bytes :
         {std::string(""), std::string("f"), std::string("fooba"), std::string("\x00\xff\x10", 3)})
        QCOMPARE(*totp::base32Decode(totp::base32Encode(bytes)), bytes);
    QCOMPARE(*totp::base32Decode("mzxw6ytb"), std::string("fooba"));  // case does not matter
    // The digit 1 is outside the base32 alphabet, which has A to Z and 2 to 7.
    QVERIFY(!totp::base32Decode("MZ1W"));
}

void TestTotp::tokens()
{
    const std::string url = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    const std::string token = tavrel::server::token::newToken();
    // Each character carries 6 bits, and 256 / 6 rounds up to 43.
    QCOMPARE(token.size(), size_t(43));  // 256 bits, unpadded
    QVERIFY(token.find_first_not_of(url) == std::string::npos);
    QVERIFY(token != tavrel::server::token::newToken());
}

QTEST_GUILESS_MAIN(TestTotp)
#include "test_totp.moc"
