#pragma once

// Drives QCoro tasks from a test with the event loop turning, and fails loudly instead of
// hanging when a task does not end in time (QCoro::waitFor hangs when a task throws).
//
//   const auto channels = run(api.listChannels());
//   QVERIFY_THROWS_EXCEPTION(ApiError, run(api.listChannels()));
//   auto pending = start(store->reload());  // watched while the test answers its calls
//   QVERIFY(turnUntil([&] { return pending.done(); }));

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <qcoro/qcorotask.h>

template <typename T>
struct Started {
    struct State {
        bool done = false;
        std::exception_ptr error;
        std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    };
    std::shared_ptr<State> state = std::make_shared<State>();
    QCoro::Task<> driver;

    bool done() const { return state->done; }
    bool failed() const { return state->done && state->error; }
    // The value of a finished task; rethrows its failure.
    T get() const
    {
        if (!state->done)
            throw std::runtime_error("the task has not finished");
        if (state->error)
            std::rethrow_exception(state->error);
        if constexpr (!std::is_void_v<T>)
            return *state->value;
    }
    template <typename E>
    std::optional<E> error() const
    {
        if (!state->error)
            return std::nullopt;
        try {
            std::rethrow_exception(state->error);
        } catch (const E& e) {
            return e;
        } catch (...) {
            return std::nullopt;
        }
    }
};

namespace detail {
template <typename T>
QCoro::Task<> drive(QCoro::Task<T> task, std::shared_ptr<typename Started<T>::State> state)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            state->value = co_await std::move(task);
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
}
}  // namespace detail

// Starts watching a task that may still be waiting for answers.
template <typename T>
Started<T> start(QCoro::Task<T> task)
{
    Started<T> s;
    s.driver = detail::drive<T>(std::move(task), s.state);
    return s;
}

// Turns the event loop until `condition` holds; false when `timeoutMs` pass first.
inline bool turnUntil(const std::function<bool()>& condition, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    // The loop sleeps until an event comes; the tick wakes it for conditions that change
    // without one (another thread's work) and for the deadline.
    QTimer tick;
    tick.start(10);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        // processEvents alone leaves objects given to deleteLater alive.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// Runs the task to its end and returns its value; rethrows its failure, and throws
// std::runtime_error when it is still running after `timeoutMs` (it then keeps running).
template <typename T>
T run(QCoro::Task<T> task, int timeoutMs = 30000)
{
    auto s = start(std::move(task));
    if (!turnUntil([&] { return s.done(); }, timeoutMs))
        throw std::runtime_error("the task did not finish in time");
    if (s.state->error)
        std::rethrow_exception(s.state->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*s.state->value);
}
