#include "update/app_identity.h"

#include <QCoreApplication>

#include "tavrel_profile.h"
#include "update/bundle_version.h"

QString AppIdentity::label() const
{
    return QStringLiteral("Version %1 %2 (%3)").arg(version, channel).arg(build);
}

QString AppIdentity::header() const
{
    return QStringLiteral("%1/%2+%3").arg(id, version).arg(build);
}

namespace {

AppIdentity built()
{
    using namespace tavrel::profile;
    return AppIdentity{QString::fromUtf8(kAppId),
                       QString::fromUtf8(kAppName),
                       QString::fromUtf8(kAppBundleId),
                       QString::fromUtf8(kAppVersion),
                       kAppBuild,
                       QString::fromUtf8(kAppChannel)};
}

}  // namespace

AppIdentity AppIdentity::current()
{
    // The program's path is known once the application object exists.
    if (!QCoreApplication::instance())
        return built();
    // Running from a bundle, the bundle's Info.plist names the version and build: the
    // release tooling may have relabelled the binaries of this build.
    static const AppIdentity identity = [] {
        AppIdentity running = built();
        if (const auto bundle = bundleVersionOf(QCoreApplication::applicationFilePath(), running.bundleId)) {
            running.version = bundle->version;
            running.build = bundle->build;
        }
        return running;
    }();
    return identity;
}
