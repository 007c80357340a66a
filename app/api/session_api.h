#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "api/epg_api.h"
#include "api/session_api_factory.h"
#include "api/watch_stream.h"

// What only the session controller and the change watcher use on top of EpgApi: the
// bearer token, the console's own sign-in calls, the change stream and shutdown.
// GrpcEpgApi is the real one; tests put fakes in its place.
class SessionApi : public EpgApi {
public:
    // Read anew when each call starts; absent before sign-in.
    virtual void setToken(std::optional<QString> token) = 0;
    virtual std::optional<QString> token() const = 0;

    virtual QCoro::Task<console::LoginResponse> login(QString username, QString password, QString totp) = 0;
    virtual QCoro::Task<> logout() = 0;
    virtual QCoro::Task<console::User> whoAmI() = 0;
    virtual QCoro::Task<> changePassword(QString oldPassword, QString newPassword) = 0;

    // Opens WatchService/Watch for every object type. Failing to open is reported
    // through the stream's `ended`.
    virtual std::unique_ptr<WatchStream> watch() = 0;

    // Shuts down both channels; calls in flight fail. A closed facade is never reused.
    virtual void close() = 0;
};
