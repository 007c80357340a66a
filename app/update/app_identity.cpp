#include "update/app_identity.h"

#include "tavrel_profile.h"

QString AppIdentity::label() const
{
    return QStringLiteral("Version %1 %2 (%3)").arg(version, channel).arg(build);
}

QString AppIdentity::header() const
{
    return QStringLiteral("%1/%2+%3").arg(id, version).arg(build);
}

AppIdentity AppIdentity::current()
{
    using namespace tavrel::profile;
    return AppIdentity{QString::fromUtf8(kAppId),
                       QString::fromUtf8(kAppName),
                       QString::fromUtf8(kAppBundleId),
                       QString::fromUtf8(kAppVersion),
                       kAppBuild,
                       QString::fromUtf8(kAppChannel)};
}
