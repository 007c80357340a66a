/*
 * Runs fetchManifest over real TLS connections on loopback and compares either the size of the
 * body it returns or the message of the UpdateException it ends with. Each case starts its own
 * server, builds the address from the port the system gave it and lets run() drive the fetch to
 * its end. The certificates are read from the pki folder under TAVREL_BINARY_DIR, so that variable
 * has to name a build tree that holds them.
 */
#include <QFile>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTest>

#include "support/run_task.h"
#include "update/manifest_fetch.h"
#include "update/update_exception.h"

using namespace std::chrono_literals;

namespace {

QByteArray readFile(const QString& path)
{
    // An unreadable file looks the same as an empty one here, so a wrong path shows up only later,
    // as a certificate list with nothing in it.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString pki(const char* leaf)
{
    return qEnvironmentVariable("TAVREL_BINARY_DIR") + QStringLiteral("/pki/") + QLatin1String(leaf);
}

// A one-answer HTTPS server on loopback with the development certificate for "localhost":
// once a request has arrived it sends `response` as it is (nothing: it stays silent).
class StoreServer : public QSslServer {
public:
    explicit StoreServer(QByteArray response)
        : m_response(std::move(response))
    {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(QSslCertificate(readFile(pki("epg.crt"))));
        tls.setPrivateKey(QSslKey(readFile(pki("epg.key")), QSsl::Ec));
        setSslConfiguration(tls);
        // The signal comes once the TLS handshake is done, so these sockets already carry
        // decrypted bytes. The loop empties the queue because one signal may stand for several
        // connections, and the socket as context ends the inner connection together with the
        // socket.
        connect(this, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QIODevice::readyRead, socket, [this, socket] {
                    if (socket->readAll().contains("\r\n\r\n") && !m_response.isEmpty())
                        socket->write(m_response);
                });
            }
        });
        // Without a port number the system picks a free one, which url() reads back; the TLS setup
        // and the handler are in place before the first client can connect.
        listen(QHostAddress::LocalHost);
    }

    QUrl url() const { return QUrl(QStringLiteral("https://localhost:%1/manifest.json").arg(serverPort())); }

private:
    QByteArray m_response;
};

QByteArray answer(int status, const QByteArray& body)
{
    // The length announced is the body's real size, so the case one byte over the limit announces
    // 1048577 and also sends that many.
    return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Length: " + QByteArray::number(body.size())
           + "\r\nConnection: close\r\n\r\n" + body;
}

QList<QSslCertificate> devCa()
{
    return QSslCertificate::fromData(readFile(pki("ca.crt")));
}

// The fetch's outcome: the body's size, or the failure's message.
QString outcome(const QUrl& url, QList<QSslCertificate> ca, ManifestFetchLimits limits = {})
{
    // Just UpdateException becomes text; an exception of another type leaves the function and
    // fails the test.
    try {
        return QString::number(run(fetchManifest(url, std::move(ca), limits)).size());
    } catch (const UpdateException& e) {
        return e.message();
    }
}

}  // namespace

// What the user reads for each way fetching the manifest can go wrong, and the size limit.
class TestManifestFetch : public QObject {
    Q_OBJECT

private slots:
    // A failure here stops the run before the other tests, which would otherwise report a missing
    // file as a server that is not trusted.
    void initTestCase() { QVERIFY2(!devCa().isEmpty(), "the development PKI is missing"); }

    void answers()
    {
        // The limit is inclusive: a body of exactly 1048576 bytes passes under the default limits,
        // and one byte more is refused.
        const qint64 limit = 1'048'576;
        {
            StoreServer server(answer(200, QByteArray(limit, 'x')));
            QCOMPARE(outcome(server.url(), devCa()), QString::number(limit));
        }
        {
            StoreServer server(answer(200, QByteArray(limit + 1, 'x')));
            QCOMPARE(outcome(server.url(), devCa()), "The update manifest is too large.");
        }
        {
            StoreServer server(answer(404, "gone"));
            QCOMPARE(outcome(server.url(), devCa()), "The update store answered 404.");
        }
        {
            StoreServer server(answer(302, ""));  // redirects are not followed
            QCOMPARE(outcome(server.url(), devCa()), "The update store answered 302.");
        }
    }

    void failures()
    {
        {
            StoreServer silent{QByteArray()};
            // Short times replace the default ones so that waiting for the silent server does not
            // slow the run.
            QCOMPARE(outcome(silent.url(), devCa(), ManifestFetchLimits{1000ms, 300ms, 1'048'576}),
                     "The update store did not answer in time.");
        }
        {
            StoreServer server(answer(200, "{}"));
            // The server is set up as in the accepted case; the empty list of authorities is the
            // difference that makes the fetch fail.
            QVERIFY(outcome(server.url(), {}).startsWith("The update store could not be trusted ("));
        }
        // Listening and closing again yields a port that was free a moment ago, so the connection
        // is refused at once instead of reaching some other service.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const QUrl nobody(QStringLiteral("https://localhost:%1/manifest.json").arg(closed.serverPort()));
        closed.close();
        QVERIFY(outcome(nobody, devCa()).startsWith("Cannot reach the update store ("));
        QCOMPARE(outcome(QUrl(QStringLiteral("http://localhost/manifest.json")), devCa()),
                 "The update address is not a secure web address.");
    }
};

QTEST_GUILESS_MAIN(TestManifestFetch)
#include "test_manifest_fetch.moc"
