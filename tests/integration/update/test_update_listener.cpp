// The server's update listener: the files of the update directory over HTTPS with the
// server's certificate, and nothing else.
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>

#include "support/demo_server.h"
#include "support/free_port.h"

using testsupport::DemoServer;

// One server is started for all tests and serves the "updates" folder inside m_dir. One group of
// requests goes through Qt's network classes, the other through a bare TLS socket where the exact
// request path matters.
class TestUpdateListener : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void servesFiles_data();
    void servesFiles();
    void staysInsideTheDirectory_data();
    void staysInsideTheDirectory();

private:
    QTemporaryDir m_dir;
    // Both the content written to disk and the body expected back, so the two cannot drift apart.
    QByteArray m_archive;
    int m_port = 0;
    std::unique_ptr<DemoServer> m_server;
};

void TestUpdateListener::initTestCase()
{
    QVERIFY(QDir(m_dir.path()).mkpath(u"updates"_qs));
    // 300 KiB is 307200 bytes; a TLS record carries at most 16384, so the body needs at least 19
    // records and a reply cut short would be noticed.
    m_archive = QByteArray(300 * 1024, 'z');
    // "secret.txt" lies beside the served folder, not in it, so "../secret.txt" seen from there
    // names a file that really exists.
    const QList<std::pair<QString, QByteArray>> files{{u"updates/manifest.json"_qs, "{\"schema\": 1}"},
                                                      {u"updates/tavrel-epg-11.zip"_qs, m_archive},
                                                      {u"secret.txt"_qs, "outside"}};
    for (const auto& [name, bytes] : files) {
        QFile file(m_dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    m_port = testsupport::freeLoopbackPort();
    m_server = std::make_unique<DemoServer>(QStringList{u"--updates"_qs, m_dir.filePath(u"updates"_qs),
                                                        u"--updates-listen"_qs, u"127.0.0.1:%1"_qs.arg(m_port)});
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    const QString out = m_server->startOutput();
    const qsizetype listening = out.indexOf(u"listening updates 127.0.0.1:%1\n"_qs.arg(m_port));
    // The listener must be announced before "ready". indexOf() gives -1 for a missing text, so the
    // check fails if either line is absent.
    QVERIFY2(listening >= 0 && listening < out.indexOf(u"\nready\n"_qs), qPrintable(out));
}

void TestUpdateListener::servesFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("contentType");
    QTest::newRow("manifest") << "/manifest.json" << 200 << QByteArray("{\"schema\": 1}") << "application/json";
    QTest::newRow("archive") << "/tavrel-epg-11.zip" << 200 << m_archive << "application/zip";
    // Body and content type are placeholders here; servesFiles() compares them only for status
    // 200.
    QTest::newRow("missing") << "/tavrel-epg-12.zip" << 404 << QByteArray() << "";
}

void TestUpdateListener::servesFiles()
{
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, contentType);
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(u"https://localhost:%1%2"_qs.arg(m_port).arg(path)));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Replaces the default certificates, so the request succeeds only if the server's certificate
    // is vouched for by its own CA.
    tls.setCaCertificates(QSslCertificate::fromData(m_server->ca()));
    request.setSslConfiguration(tls);
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    // The spy is connected before the event loop runs, so the finished signal cannot slip by
    // before wait().
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    QVERIFY(finished.wait(20000));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
    if (status == 200) {
        QCOMPARE(reply->readAll(), body);
        QCOMPARE(reply->header(QNetworkRequest::ContentTypeHeader).toString(), contentType);
    }
}

void TestUpdateListener::staysInsideTheDirectory_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::newRow("dot-dot") << QByteArray("/../secret.txt");
    // "%2e" is an encoded dot, so this is the same path as the row above once decoded; it catches
    // a check made before decoding.
    QTest::newRow("encoded dot-dot") << QByteArray("/%2e%2e/secret.txt");
    QTest::newRow("folder listing") << QByteArray("/");
}

void TestUpdateListener::staysInsideTheDirectory()
{
    QFETCH(QByteArray, target);
    // A raw request: a browser or Qt would tidy the path before sending it.
    QSslSocket socket;
    QSslConfiguration tls = socket.sslConfiguration();
    tls.setCaCertificates(QSslCertificate::fromData(m_server->ca()));
    socket.setSslConfiguration(tls);
    socket.connectToHostEncrypted(u"localhost"_qs, quint16(m_port));
    QVERIFY2(socket.waitForEncrypted(20000), qPrintable(socket.errorString()));
    // "Connection: close" asks the server to hang up after answering, which ends the read loop
    // below without waiting out its 10 seconds.
    socket.write("GET " + target + " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n");
    QByteArray response;
    while (socket.waitForReadyRead(10000))
        response += socket.readAll();
    // Any 4xx status will do, as the rows do not fix which refusal is sent.
    QVERIFY2(response.startsWith("HTTP/1.1 4"), response.left(200).constData());
    // "outside" is the content of secret.txt, so its absence shows that the file did not leak even
    // in an error body.
    QVERIFY(!response.contains("outside"));
}

QTEST_GUILESS_MAIN(TestUpdateListener)
#include "test_update_listener.moc"
