/*
 * Runs a reconnect loop around one server stream at a time. Starting opens a stream whose events
 * go to the change and ready handlers; its end arms the retry timer, whose timeout opens the next
 * one, unless the error says the session is unauthenticated. The stopped flag gates opening,
 * receiving and retrying, so a callback that arrives after a stop starts nothing new.
 */
#include "state/watch_controller.h"

#include <algorithm>

#include <QPointer>

#include "api/session_api.h"
#include "api/watch_stream.h"

namespace {
}

const std::vector<std::chrono::milliseconds>& WatchController::defaultBackoff()
{
    using namespace std::chrono_literals;
    static const std::vector<std::chrono::milliseconds> backoff{1s, 2s, 4s, 8s, 15s, 30s};
    return backoff;
}

WatchController::WatchController(SessionApi* api, ChangeHandler onChange, ReadyHandler onReady, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_onChange(std::move(onChange))
    , m_onReady(std::move(onReady))
{
    // A child, so that tests can find it by name and read the delay it waits.
    m_retryTimer.setParent(this);
    // Being a member as well as a child is fine: the timer is destroyed before the QObject base
    // deletes its children, and leaves the child list as it goes.
    m_retryTimer.setObjectName(QStringLiteral("retryTimer"));
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, [this] {
        ++m_attempt;
        open();
    });
}

WatchController::~WatchController()
{
    // Unlike stop, this sets no status, so listeners get no signal from an object being destroyed.
    m_stopped = true;
    dropStream();
}

void WatchController::start()
{
    // A second start while running must not open a second stream beside the first.
    if (!m_stopped)
        return;
    m_stopped = false;
    m_attempt = 0;
    setStatus(WatchStatus::connecting);
    open();
}

void WatchController::stop()
{
    m_stopped = true;
    m_retryTimer.stop();
    dropStream();
    setStatus(WatchStatus::stopped);
}

void WatchController::open()
{
    if (m_stopped)
        return;
    std::unique_ptr<WatchStream> stream;
    try {
        stream = m_api->watch();
    } catch (...) {
        // A stream that cannot even be opened counts as one that failed at once.
        const ApiError error = ApiError::from(std::current_exception());
        // Deferred to the event loop, so a failure to open reaches onEnded after the caller has
        // returned, as a stream's own end would.
        QTimer::singleShot(0, this, [this, error] { onEnded(error); });
        return;
    }
    m_stream = stream.release();
    m_stream->setParent(this);
    connect(m_stream, &WatchStream::received, this, &WatchController::onReceived);
    connect(m_stream, &WatchStream::ended, this, &WatchController::onEnded);
}

void WatchController::onReceived(const epg::ChangeEvent& event)
{
    if (m_stopped)
        return;
    switch (event.kind()) {
    case epg::CHANGE_EVENT_KIND_READY:
        // Only READY resets the count: a stream that opens but ends before it keeps climbing the
        // delays.
        m_attempt = 0;
        setStatus(WatchStatus::live);
        if (m_onReady)
            m_onReady();
        break;
    case epg::CHANGE_EVENT_KIND_HEARTBEAT:
        break;
    default:
        if (m_onChange)
            m_onChange(event);
        break;
    }
}

void WatchController::onEnded(std::optional<ApiError> error)
{
    dropStream();
    if (m_stopped)
        return;
    if (error && error->is(StatusCode::unauthenticated)) {
        setStatus(WatchStatus::stopped);
        m_stopped = true;
        // The session may dispose of this controller from here on: touch nothing after.
        if (auto onExpired = m_onExpired)
            onExpired();
        return;
    }
    setStatus(WatchStatus::reconnecting);
    const auto& backoff = defaultBackoff();
    // The count indexes the table, clamped to its last entry: 0 waits 1 s, 3 waits 8 s, 5 and
    // above wait 30 s.
    m_retryTimer.start(backoff[size_t(std::min<int>(m_attempt, int(backoff.size()) - 1))]);
}

void WatchController::dropStream()
{
    if (!m_stream)
        return;
    // The field is cleared and the signals cut before cancelling, so nothing cancel emits can come
    // back into onEnded.
    WatchStream* stream = std::exchange(m_stream, nullptr);
    disconnect(stream, nullptr, this, nullptr);
    stream->cancel();
    // It may be emitting the signal that brought us here.
    stream->deleteLater();
}

void WatchController::setStatus(WatchStatus status)
{
    if (m_status == status)
        return;
    m_status = status;
    emit changed();
}
