// One-time codes against the published SHA-1 test vectors, the ±1 step window, base32 and
// the base64url of tokens.
#include <QTest>

#include "auth/bit_text.h"
#include "auth/token.h"
#include "auth/totp.h"

namespace totp = tavrel::server::totp;

class TestTotp : public QObject {
    Q_OBJECT
private slots:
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
    QTest::newRow("1111111109") << qint64(1111111109) << "081804";
    QTest::newRow("1111111111") << qint64(1111111111) << "050471";
    QTest::newRow("1234567890") << qint64(1234567890) << "005924";
    QTest::newRow("2000000000") << qint64(2000000000) << "279037";
    QTest::newRow("20000000000") << qint64(20000000000) << "353130";
}

void TestTotp::vectors()
{
    QFETCH(qint64, time);
    QFETCH(QString, code);
    const std::string secret = totp::base32Encode("12345678901234567890");
    QCOMPARE(secret, std::string("GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ"));
    QCOMPARE(QString::fromStdString(totp::code(secret, time)), code);
}

void TestTotp::window()
{
    const std::string secret = totp::newSecret();
    const int64_t now = 1800000000;
    for (int step : {-1, 0, 1})
        QVERIFY(totp::verify(secret, totp::code(secret, now + step * 30), now));
    QVERIFY(!totp::verify(secret, totp::code(secret, now + 60), now));
    QVERIFY(!totp::verify(secret, totp::code(secret, now - 60), now));
    QVERIFY(!totp::verify(secret, "", now));
    QVERIFY(!totp::verify(secret, "12345", now));
    QVERIFY(!totp::verify("not base32!", "123456", now));
}

void TestTotp::base32()
{
    for (const std::string bytes : {std::string(""), std::string("f"), std::string("fooba"), std::string("\x00\xff\x10", 3)})
        QCOMPARE(*totp::base32Decode(totp::base32Encode(bytes)), bytes);
    QCOMPARE(*totp::base32Decode("mzxw6ytb"), std::string("fooba"));  // case does not matter
    QVERIFY(!totp::base32Decode("MZ1W"));
}

void TestTotp::tokens()
{
    const std::string url = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    // The published base64 vectors, unpadded, and the two letters base64url changes.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"f", "Zg"}, {"fo", "Zm8"}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {"\xfb\xff", "-_8"}};
    for (const auto& [bytes, text] : cases)
        QCOMPARE(tavrel::server::bitText(bytes, url, 6), text);
    const std::string token = tavrel::server::token::newToken();
    QCOMPARE(token.size(), size_t(43));  // 256 bits
    QVERIFY(token.find_first_not_of(url) == std::string::npos);
    QVERIFY(token != tavrel::server::token::newToken());
}

QTEST_GUILESS_MAIN(TestTotp)
#include "test_totp.moc"
