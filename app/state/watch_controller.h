#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QObject>
#include <QTimer>

#include "api/api_error.h"
#include "api/wire/watch.h"
#include "state/watch_status.h"

class SessionApi;
class WatchStream;

// Keeps the server's change stream open while signed in: reconnects after 1, 2, 4, 8,
// 15 and then every 30 s, starting over at 1 s after each READY; hands change events and
// "the stream is live" to the workspace; ends the session when the stream says the token
// is no longer valid. `stop` ends everything at once without waiting for the network.
class WatchController : public QObject {
    Q_OBJECT
public:
    using ChangeHandler = std::function<void(const epg::ChangeEvent&)>;
    using ReadyHandler = std::function<void()>;
    using ExpiredHandler = std::function<void()>;

    static const std::vector<std::chrono::milliseconds>& defaultBackoff();

    WatchController(SessionApi* api, ChangeHandler onChange, ReadyHandler onReady, QObject* parent = nullptr);
    ~WatchController() override;

    void setOnExpired(ExpiredHandler onExpired) { m_onExpired = std::move(onExpired); }

    WatchStatus status() const { return m_status; }
    bool isStopped() const { return m_stopped; }
    // Retries since the last READY.
    int attempt() const { return m_attempt; }

    void start();
    void stop();

signals:
    // The status changed (listeners hear only real changes).
    void changed();

private:
    void open();
    void onReceived(const epg::ChangeEvent& event);
    void onEnded(std::optional<ApiError> error);
    void dropStream();
    void setStatus(WatchStatus status);

    SessionApi* m_api;
    ChangeHandler m_onChange;
    ReadyHandler m_onReady;
    ExpiredHandler m_onExpired;
    WatchStatus m_status = WatchStatus::stopped;
    bool m_stopped = true;
    int m_attempt = 0;
    WatchStream* m_stream = nullptr;
    QTimer m_retryTimer;
};
