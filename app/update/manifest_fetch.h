#pragma once

#include <chrono>

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QUrl>

#include <qcoro/qcorotask.h>

// Limits of one manifest fetch.
struct ManifestFetchLimits {
    std::chrono::milliseconds connect{10'000};  // to connect and send the request
    std::chrono::milliseconds answer{15'000};  // until the answer starts, and between chunks
    qint64 maxBytes = 1'048'576;
};

// One GET of the manifest at `url` over HTTPS, on a client of its own that trusts the
// system's roots plus `extraCa`. Returns the body of a 200 answer; every failure is an
// UpdateException with a sentence for the user. Redirects are not followed.
QCoro::Task<QByteArray> fetchManifest(QUrl url, QList<QSslCertificate> extraCa, ManifestFetchLimits limits = {});
