/*
 * Streams one archive to disk while counting and hashing it. start() opens the file and sends the
 * request; network signals then drive readChunk() and finish(), with one timer watching for
 * silence. Success ends in finish() and errors in fail(); both set m_done before emitting done(),
 * so later events are ignored. The owner reads failure() and sha256() after that signal.
 */
#include "update/release_download.h"

#include <QNetworkReply>

ReleaseDownload::ReleaseDownload(QUrl url, QSslConfiguration tls, QString file, qint64 size, Progress progress)
    : m_url(std::move(url))
    , m_tls(std::move(tls))
    , m_file(std::move(file))
    , m_size(size)
    , m_progress(std::move(progress))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { fail(tr("The update server did not answer in time.")); });
}

ReleaseDownload::~ReleaseDownload()
{
    if (m_reply) {
        // Disconnected first, because abort() emits finished() and would call back into an object
        // being destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void ReleaseDownload::start()
{
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        // Reported after start() returns, as every other outcome.
        const QString message = tr("The update cannot be saved (%1).").arg(m_file.errorString());
        QMetaObject::invokeMethod(
            this, [this, message] { fail(message); }, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(m_url);
    request.setSslConfiguration(m_tls);
    // Redirects are followed, but not from HTTPS down to plain HTTP.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    m_reply = m_network.get(request);
    // 15 s to connect; once the request is out, 30 s for the answer to begin.
    wait(15);
    connect(m_reply, &QNetworkReply::requestSent, this, [this] { wait(30); });
    // The answer has begun: from here only silence counts.
    connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] { wait(60); });
    connect(m_reply, &QNetworkReply::readyRead, this, &ReleaseDownload::readChunk);
    connect(m_reply, &QNetworkReply::finished, this, &ReleaseDownload::finish);
}

QString ReleaseDownload::sha256() const
{
    // Covers the bytes received so far, so it is the archive's hash once the download has
    // succeeded.
    return QString::fromLatin1(m_hash.result().toHex());
}

void ReleaseDownload::wait(int seconds)
{
    // Starting a running timer restarts it, so a new limit replaces the old one.
    m_timer.start(seconds * 1000);
}

void ReleaseDownload::readChunk()
{
    if (m_done || !m_reply)
        return;
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200) {
        // An error page's body is not the archive.
        m_reply->readAll();
        return;
    }
    const QByteArray chunk = m_reply->readAll();
    if (chunk.isEmpty())
        return;
    wait(60);
    m_received += chunk.size();
    // Tested before writing: with 1000 bytes announced and 900 received, a chunk of 200 makes 1100
    // and is not written.
    if (m_received > m_size) {
        fail(tr("The download is larger than announced; it was stopped."));
        return;
    }
    if (m_file.write(chunk) != chunk.size()) {
        fail(tr("The update cannot be saved (%1).").arg(m_file.errorString()));
        return;
    }
    // Hashed after the write succeeded, in arrival order, so the hash follows what was handed to
    // the file.
    m_hash.addData(chunk);
    if (m_progress)
        m_progress(m_received, m_size);
}

void ReleaseDownload::finish()
{
    if (m_done || !m_reply)
        return;
    const QNetworkReply::NetworkError error = m_reply->error();
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Qt also reports answers such as 404 as network errors, so the status is tested first to give
    // the more exact message.
    if (status.isValid() && status.toInt() != 200) {
        fail(tr("The update server answered %1.").arg(status.toInt()));
        return;
    }
    switch (error) {
    case QNetworkReply::NoError:
        break;
    case QNetworkReply::SslHandshakeFailedError:
        fail(tr("The update server could not be trusted (%1).").arg(m_reply->errorString()));
        return;
    case QNetworkReply::TimeoutError:
        fail(tr("The update server did not answer in time."));
        return;
    default:
        fail(tr("Cannot reach the update server (%1).").arg(m_reply->errorString()));
        return;
    }
    // Takes bytes still waiting in the reply. This can itself fail and emit done(), hence the test
    // that follows.
    readChunk();
    if (m_done)
        return;
    // Stopped after the last read, since readChunk() starts the timer again.
    m_timer.stop();
    m_file.close();
    // Too many bytes were caught in readChunk(), so a difference here means the data ended early.
    if (m_received != m_size) {
        fail(tr("The download is incomplete (%1 of %2 bytes).").arg(m_received).arg(m_size));
        return;
    }
    m_done = true;
    emit done();
}

void ReleaseDownload::fail(const QString& message)
{
    // The first outcome stands; a later error neither replaces the message nor emits done() again.
    if (m_done)
        return;
    m_done = true;
    m_failure = message;
    m_timer.stop();
    m_file.close();
    if (m_reply) {
        // Without this, abort() would run finish() from inside this call.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
    // Emitted last, when the message is set and the file closed, because a listener may act on it
    // at once.
    emit done();
}
