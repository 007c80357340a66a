/*
 * Reads typed text as a URL, to give its host or judge whether it can be a feed address.
 */
#include "ui/sources/feed_address.h"

#include <QUrl>

namespace sources {

namespace {
QUrl read(const QString& text)
{
    return QUrl(text.trimmed(), QUrl::StrictMode);
}
}  // namespace

QString hostOf(const QString& text)
{
    const QUrl url = read(text);
    return url.isValid() ? url.host() : QString();
}

bool isFeedAddress(const QString& text)
{
    const QUrl url = read(text);
    // QUrl gives the scheme in lower case, so "HTTPS" passes too.
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
           && !url.host().isEmpty();
}

}  // namespace sources
