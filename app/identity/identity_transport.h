#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include "veltrum/identity/v1/auth.pb.h"

// How IdentitySignIn reaches the identity service. Both operations fail with GrpcFailure
// for a gRPC status; any other exception stands for a failure that is not one.
class IdentityTransport {
public:
    virtual ~IdentityTransport() = default;

    // Identity Login, without authorization metadata.
    virtual QCoro::Task<veltrum::identity::v1::LoginResponse> login(QString username, QString password,
                                                                    QString totp) = 0;
    // Identity Logout with "authorization: Bearer <token>".
    virtual QCoro::Task<> logout(QString token) = 0;
};
