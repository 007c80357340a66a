#pragma once

#include <memory>

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include "api/endpoint.h"
#include "api/profile_endpoints.h"
#include "identity/identity_result.h"

class IdentityTransport;

// Asks the central identity service about a user name, password and optional one-time
// code and sorts every outcome into an IdentityResult. Nothing it does ever fails towards
// its caller: transport trouble is itself a result. Cheap to copy (the transport is shared).
class IdentitySignIn {
public:
    explicit IdentitySignIn(std::shared_ptr<IdentityTransport> transport);

    // The production client: a new identity channel trusting only the pilot CA.
    static IdentitySignIn grpc(QByteArray ca, Endpoint endpoint = identityEndpoint());

    // The user name and code come trimmed; the password as typed; no code is "".
    QCoro::Task<IdentityResult> login(QString username, QString password, QString totp) const;

    // Best effort: completes always, whatever happens.
    QCoro::Task<> logout(QString token) const;

private:
    std::shared_ptr<IdentityTransport> m_transport;
};
