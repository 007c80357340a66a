/*
 * Fetches the update manifest in a single coroutine. Signal handlers on the reply collect the body
 * in a shared Watch and restart its timer; exceeding a limit sets a flag there and aborts the
 * request. After the wait, the code turns status, flags and network error, in that order, into one
 * exception or returns the body.
 */
#include "update/manifest_fetch.h"

#include <memory>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QTimer>

#include <qcoro/qcoronetworkreply.h>

#include "update/update_exception.h"

namespace {

// Drives one reply: the time limits and the size limit abort it, and say why.
struct Watch {
    QTimer timer;
    QByteArray body;
    bool timedOut = false;
    bool tooLarge = false;
};

}  // namespace

QCoro::Task<QByteArray> fetchManifest(QUrl url, QList<QSslCertificate> extraCa, ManifestFetchLimits limits)
{
    if (url.scheme() != QLatin1String("https") || url.host().isEmpty())
        throw UpdateException(QStringLiteral("The update address is not a secure web address."));

    // A new client per fetch, gone with this frame in every case.
    auto client = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request(url);
    // A redirect arrives as an ordinary answer, so a 302 fails the status test below.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.addCaCertificates(extraCa);
    request.setSslConfiguration(ssl);
    // Declared after the client, the reply is destroyed before it.
    std::unique_ptr<QNetworkReply> reply(client->get(request));
    QNetworkReply* r = reply.get();

    // The handlers hold plain pointers into this object; the coroutine frame keeps it alive during
    // the wait.
    auto watch = std::make_shared<Watch>();
    watch->timer.setSingleShot(true);
    QObject::connect(&watch->timer, &QTimer::timeout, r, [r, w = watch.get()] {
        w->timedOut = true;
        r->abort();
    });
    // Replaces what is left of the connect limit with the answer limit.
    QObject::connect(r, &QNetworkReply::requestSent, r, [w = watch.get(), limits] { w->timer.start(limits.answer); });
    QObject::connect(r, &QNetworkReply::metaDataChanged, r,
                     [w = watch.get(), limits] { w->timer.start(limits.answer); });
    QObject::connect(r, &QNetworkReply::readyRead, r, [r, w = watch.get(), limits] {
        w->timer.start(limits.answer);
        w->body += r->readAll();
        // The limit is inclusive: with the default, 1,048,576 bytes pass and one more aborts.
        if (w->body.size() > limits.maxBytes) {
            w->tooLarge = true;
            r->abort();
        }
    });
    watch->timer.start(limits.connect);

    auto finished = qCoro(r).waitForFinished();
    co_await std::move(finished);
    watch->timer.stop();

    // Tested first, so an error page that also ran into a limit is reported by its status.
    const QVariant status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() != 200)
        throw UpdateException(QStringLiteral("The update store answered %1.").arg(status.toInt()));
    // An abort also leaves a network error on the reply, so both flags must be read before
    // r->error(), or the user would be told the store is unreachable.
    if (watch->timedOut)
        throw UpdateException(QStringLiteral("The update store did not answer in time."));
    if (watch->tooLarge)
        throw UpdateException(QStringLiteral("The update manifest is too large."));
    if (r->error() == QNetworkReply::SslHandshakeFailedError)
        throw UpdateException(QStringLiteral("The update store could not be trusted (%1).").arg(r->errorString()));
    if (r->error() != QNetworkReply::NoError)
        throw UpdateException(QStringLiteral("Cannot reach the update store (%1).").arg(r->errorString()));

    // Bytes not yet taken by the readyRead handler are added here, so the size is tested again.
    watch->body += r->readAll();
    if (watch->body.size() > limits.maxBytes)
        throw UpdateException(QStringLiteral("The update manifest is too large."));
    co_return watch->body;
}
