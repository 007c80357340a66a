#pragma once

#include <chrono>
#include <memory>

#include "identity/identity_transport.h"

namespace grpc {
class Channel;
}

// IdentityTransport over the identity channel: a fresh service client per call, each call
// with its own deadline (20 s; tests shorten it).
class GrpcIdentityTransport : public IdentityTransport {
public:
    static constexpr std::chrono::milliseconds kDefaultDeadline{20000};

    explicit GrpcIdentityTransport(std::shared_ptr<grpc::Channel> channel,
                                   std::chrono::milliseconds deadline = kDefaultDeadline);

    QCoro::Task<veltrum::identity::v1::LoginResponse> login(QString username, QString password, QString totp) override;
    QCoro::Task<> logout(QString token) override;

private:
    std::shared_ptr<grpc::Channel> m_channel;
    std::chrono::milliseconds m_deadline;
};
