#pragma once

#include <memory>

#include <QByteArray>

#include "api/endpoint.h"
#include "api/profile_endpoints.h"

namespace grpc {
class Channel;
}

// Channels to the three endpoints. All share one set of transport settings and the
// UpdateChannel hook; a certificate that fails verification is always refused.

// Trusts the platform's root certificates and the pilot CA; verifies the endpoint's
// authority when it has one.
std::shared_ptr<grpc::Channel> createChannel(const Endpoint& endpoint, const QByteArray& ca);

// Trusts the pilot CA only, verifies the identity authority and names the app in its
// user agent.
std::shared_ptr<grpc::Channel> createIdentityChannel(const QByteArray& ca,
                                                     const Endpoint& endpoint = identityEndpoint());

// "Tavrel EPG <version> <OS>".
QByteArray userAgent();
