#pragma once

#include <functional>
#include <memory>

#include <QCoreApplication>
#include <QSslConfiguration>
#include <QString>

#include <qcoro/qcorotask.h>

#include "update/app_entry.h"
#include "update/app_identity.h"

class BundleTools;

// Installs one release: downloads its archive and proves it is the announced file (size
// and SHA-256 from the signed manifest), unpacks it, checks that the bundle inside is this
// app at the announced build with a good signature, and hands it to the swap script,
// which replaces the running bundle once the app has quit. Every failure is an
// UpdateException with a sentence for the user; nothing before the hand-off touches the
// running bundle. Each installation uses a new Installer.
class Installer {
    Q_DECLARE_TR_FUNCTIONS(Installer)

public:
    // The platform's bundle tools, trusting the build's update key for bundle signatures,
    // and HTTPS that trusts the system's authorities and the build's CA.
    Installer(AppIdentity identity, QString updateDir);
    Installer(AppIdentity identity, QString updateDir, std::shared_ptr<BundleTools> tools, QSslConfiguration tls);

    // The archive, saved as updateDir/<id>-<build>.zip. `progress` hears the bytes received
    // and the announced size after every chunk.
    QCoro::Task<QString> download(Release release, std::function<void(qint64 received, qint64 total)> progress);
    // The one app bundle of the archive, unpacked into updateDir/staging.
    QCoro::Task<QString> unpack(QString archive);
    // That the unpacked `app` is this app at the release's build, with a good signature.
    QCoro::Task<void> check(QString app, AppEntry entry, Release release);
    // Writes the swap script and starts it, detached, waiting for the process `appPid`
    // (this one unless told) to quit; the caller quits the app next.
    void handOff(QString currentApp, QString newApp, qint64 appPid = 0);

    // HTTPS trust for updates: the system's authorities and the build's CA.
    static QSslConfiguration defaultTls();

private:
    AppIdentity m_identity;
    QString m_updateDir;
    std::shared_ptr<BundleTools> m_tools;
    QSslConfiguration m_tls;
};
