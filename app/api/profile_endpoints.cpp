/*
 * Turns the constants of the generated or chosen profile header into Endpoint values, built afresh
 * on each call.
 */
#include "api/profile_endpoints.h"

#include "tavrel_profile.h"

using namespace tavrel;

Endpoint epgEndpoint()
{
    // Passes no separate TLS name, unlike the two endpoints below.
    return Endpoint(QString::fromLatin1(profile::kEpgHost), profile::kEpgPort);
}

Endpoint consoleEndpoint()
{
    return Endpoint(QString::fromLatin1(profile::kConsoleHost), profile::kConsolePort,
                    QString::fromLatin1(profile::kConsoleName));
}

Endpoint identityEndpoint()
{
    return Endpoint(QString::fromLatin1(profile::kIdentityHost), profile::kIdentityPort,
                    QString::fromLatin1(profile::kIdentityName));
}
