#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QCryptographicHash>
#include <QFile>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

class QNetworkReply;

// One download of a release archive into a file, with the limits of an update: 15 s to
// connect, 30 s for the answer to begin, 60 s of silence at most between chunks, and
// never more bytes than announced. Reports `done` once, after start(); then failure()
// holds the sentence for the user, or sha256() the digest of what was written.
class ReleaseDownload : public QObject {
    Q_OBJECT
public:
    using Progress = std::function<void(qint64 received, qint64 total)>;

    ReleaseDownload(QUrl url, QSslConfiguration tls, QString file, qint64 size, Progress progress);
    ~ReleaseDownload() override;

    void start();
    bool isDone() const { return m_done; }
    const std::optional<QString>& failure() const { return m_failure; }
    QString sha256() const;

signals:
    void done();

private:
    void readChunk();
    void finish();
    void fail(const QString& message);
    void wait(int seconds);

    QUrl m_url;
    QSslConfiguration m_tls;
    QFile m_file;
    qint64 m_size;
    Progress m_progress;
    QNetworkAccessManager m_network;
    QPointer<QNetworkReply> m_reply;
    QTimer m_timer;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    qint64 m_received = 0;
    bool m_done = false;
    std::optional<QString> m_failure;
};
