#pragma once

// Runs a task to its end with the event loop turning, and fails loudly instead of hanging
// when it does not end in time (QCoro::waitFor hangs when a task throws).

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include <QCoreApplication>
#include <QDeadlineTimer>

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

inline bool turnUntil(const std::function<bool()>& condition, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents alone leaves objects given to deleteLater alive.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// Runs the task to its end; throws on timeout, rethrows its failure.
template <typename T>
T run(QCoro::Task<T> task, int timeoutMs = 5000)
{
    auto s = start(std::move(task));
    if (!turnUntil([&] { return s.done(); }, timeoutMs))
        throw std::runtime_error("the task did not finish in time");
    return s.get();
}
