/*
 * Feeds failures to ApiError::from as exception pointers and checks the status code, the sentence
 * for the user and the flags for second factor and required update. A table covers gRPC failures
 * and a plain exception; separate tests cover errors converted twice and values that are no
 * exceptions at all. Failures are built in place, so no server is needed.
 */
#include <stdexcept>

#include <QTest>

#include "api/api_error.h"

// What a user reads for each kind of failure, and when the login asks for a code.
class TestApiError : public QObject {
    Q_OBJECT

private slots:
    void from_data()
    {
        QTest::addColumn<int>("kind");  // 0 gRPC failure, 1 plain exception
        // Ignored for kind 1, where the row just holds 0.
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("wantCode");
        QTest::addColumn<QString>("wantMessage");
        QTest::addColumn<bool>("secondFactor");

        // The name of the code fills the brackets when the server sent no text.
        QTest::newRow("unavailable without message")
            << 0 << 14 << "" << 14 << "Cannot reach the server (UNAVAILABLE)." << false;
        QTest::newRow("unavailable with message")
            << 0 << 14 << "failed to connect to all addresses" << 14
            << "Cannot reach the server (failed to connect to all addresses)." << false;
        // The raw text would tell a user nothing, so fixed advice replaces it.
        QTest::newRow("unimplemented drops the status text")
            << 0 << 12 << "Method not found: Foo" << 12
            << "This server does not offer that yet. Update tavrel-epg and try again." << false;
        QTest::newRow("not found keeps its message")
            << 0 << 5 << "No such channel." << 5 << "No such channel." << false;
        QTest::newRow("no message: the code's name") << 0 << 4 << "" << 4 << "DEADLINE_EXCEEDED" << false;
        // Needs both code 16 and the words, in any case; the next two rows each break one of these
        // conditions.
        QTest::newRow("second factor, any case, code 16")
            << 0 << 16 << "SECOND Factor required" << 16 << "SECOND Factor required" << true;
        QTest::newRow("second factor but code 7")
            << 0 << 7 << "second factor required" << 7 << "second factor required" << false;
        QTest::newRow("16 without second factor")
            << 0 << 16 << "Wrong user name or password." << 16 << "Wrong user name or password." << false;
        // The marker and the spaces around the sentence are removed, leaving what the server wants
        // the user to read.
        QTest::newRow("refusal of this build: the server's sentence")
            << 0 << 9 << " app-update-required: Please update to 1.0.1. " << 9 << "Please update to 1.0.1." << false;
        QTest::newRow("refusal without a sentence")
            << 0 << 9 << "app-update-required:" << 9
            << "The server refused this version of Tavrel EPG. Update it to go on." << false;
        // Exceptions that carry no status get code 2, unknown, and keep their text.
        QTest::newRow("not from gRPC") << 1 << 0 << "bad protobuf" << 2 << "bad protobuf" << false;
    }

    void from()
    {
        QFETCH(int, kind);
        QFETCH(int, code);
        QFETCH(QString, message);
        // make_exception_ptr keeps the concrete type, so from() can tell the two kinds apart.
        std::exception_ptr failure = kind == 0
                                         ? std::make_exception_ptr(GrpcFailure(StatusCode(code), message.toStdString()))
                                         : std::make_exception_ptr(std::runtime_error(message.toStdString()));

        const ApiError error = ApiError::from(failure);
        QTEST(int(error.code()), "wantCode");
        QTEST(error.message(), "wantMessage");
        QTEST(error.isSecondFactorRequired(), "secondFactor");
        // Expects the flag exactly when code 9 came with a rewritten message. Code 14 also
        // rewrites its message but is no refusal; a new code 9 row whose text passes unchanged
        // would expect false.
        QCOMPARE(error.isUpdateRequired(), error.message() != message && code == 9);
    }

    void anApiErrorPassesUnchanged()
    {
        // Wrapping again would show here, because code 14 puts its text in brackets: "Cannot reach
        // the server (Cannot reach the server (UNAVAILABLE).)."
        const ApiError once = ApiError::from(std::make_exception_ptr(GrpcFailure(StatusCode::unavailable, "")));
        const ApiError twice = ApiError::from(std::make_exception_ptr(once));
        QCOMPARE(twice.code(), StatusCode::unavailable);
        QCOMPARE(twice.message(), once.message());
    }

    void anythingElseBecomesUnknown()
    {
        QCOMPARE(ApiError::from(std::make_exception_ptr(42)).code(), StatusCode::unknown);
        // Rethrowing a null exception_ptr is undefined, so this input needs its own case in
        // from().
        QCOMPARE(ApiError::from(std::exception_ptr()).code(), StatusCode::unknown);
    }
};

QTEST_GUILESS_MAIN(TestApiError)
#include "test_api_error.moc"
