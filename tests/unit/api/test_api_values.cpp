/*
 * Checks small parts of the connection layer by value: how an endpoint names itself, which
 * metadata passes, how status text is encoded and how the signed-out API refuses calls. The first
 * two run from tables, the others directly, and nothing connects to a server.
 */
#include <QTest>

#include "api/api_error.h"
#include "api/checked_metadata.h"
#include "api/endpoint.h"
#include "api/signed_out_api.h"
#include "api/update_channel.h"
#include "support/run_task.h"

// The small pure pieces of the connection layer: endpoint authorities, which metadata
// may travel, how a status message travels, and the signed-out stand-in.
class TestApiValues : public QObject {
    Q_OBJECT

private slots:
    void requestAuthority_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("authority");  // empty: none
        QTest::addColumn<QString>("want");
        // 443 is the default HTTPS port, so it is left out of the authority.
        QTest::newRow("443 alone is the bare host") << "epg.example.ph" << 443 << ""
                                                    << "epg.example.ph";
        QTest::newRow("other ports are appended") << "localhost" << 19443 << ""
                                                  << "localhost:19443";
        // A given authority replaces host and port together: 9300 is not appended.
        QTest::newRow("an authority wins") << "console.example.ph" << 9300 << "console.internal"
                                           << "console.internal";
    }

    void requestAuthority()
    {
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, authority);
        // The table writes "none" as empty text; the endpoint expects an empty optional for it.
        const Endpoint endpoint(host, port, authority.isEmpty() ? std::nullopt : std::optional(authority));
        QTEST(endpoint.requestAuthority(), "want");
        // Unlike the authority, this text keeps the port even when it is 443.
        QCOMPARE(endpoint.text(), host + ':' + QString::number(port));
    }

    void metadataChecks_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("ok");
        QTest::newRow("plain") << QByteArray("authorization") << QByteArray("Bearer abc-_.~+/=") << true;
        // HTTP/2 requires header names in lower case.
        QTest::newRow("upper-case key") << QByteArray("Authorization") << QByteArray("x") << false;
        QTest::newRow("line break in value") << QByteArray("authorization") << QByteArray("Bearer a\nb") << false;
        QTest::newRow("non-ASCII value") << QByteArray("authorization") << QByteArray("Bearer \xc3\xa9") << false;
        // gRPC reserves names starting with "grpc-" for itself.
        QTest::newRow("reserved key") << QByteArray("grpc-timeout") << QByteArray("1S") << false;
        QTest::newRow("empty key") << QByteArray() << QByteArray("x") << false;
    }

    void metadataChecks()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, value);
        QFETCH(bool, ok);
        // Both checks are joined, so a refused row does not tell which one failed. Keep one half
        // valid in such rows.
        QCOMPARE(isValidMetadataKey(key.toStdString()) && isValidMetadataValue(value.toStdString()), ok);
    }

    void grpcMessageEncoding()
    {
        // The percent sign must be escaped itself, or a decoder would take it for the start of an
        // escape.
        QCOMPARE(percentEncodeGrpcMessage("app-update-required: 100% ready"),
                 QByteArray("app-update-required: 100%25 ready"));
        // Escapes work on bytes: the two UTF-8 bytes of one letter become %C3%A9, while the space
        // stays.
        QCOMPARE(percentEncodeGrpcMessage("line\nbreak \xc3\xa9"), QByteArray("line%0Abreak %C3%A9"));
        QCOMPARE(appHeaderValue(), std::string("tavrel-epg/1.0.0+10"));
    }

    void signedOutRefusesEverything()
    {
        SignedOutApi api;
        EpgApi& epg = api;
        // Generic because the calls return different task types. The call itself is evaluated
        // outside the try, so the refusal has to come out of running the task, not out of creating
        // it.
        const auto expectSignIn = [](auto task) {
            try {
                run(std::move(task));
                // Returns from the lambda only, so the remaining calls are still tried.
                QFAIL("the call succeeded");
            } catch (const ApiError& error) {
                QCOMPARE(error.code(), StatusCode::unauthenticated);
                QCOMPARE(error.message(), QStringLiteral("Sign in first."));
            }
        };
        expectSignIn(epg.listChannels());
        expectSignIn(epg.deleteEvent("e1", 3));
        expectSignIn(epg.listBatches());
        expectSignIn(epg.importTemplate());
    }
};

QTEST_GUILESS_MAIN(TestApiValues)
#include "test_api_values.moc"
