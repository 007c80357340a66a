#pragma once

// runTask(task, timeout): runs the event loop until a QCoro task finishes and returns its
// value, or rethrows what it threw. Unlike QCoro::waitFor it never hangs on a task that
// throws; a task still running after `timeout` fails the wait with std::runtime_error (the
// task itself keeps running detached).
//
//   const auto channels = runTask(api.listChannels());
//   QVERIFY_THROWS_EXCEPTION(ApiError, runTask(api.listChannels()));

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcorotask.h>

namespace testsupport {

namespace detail {

template <typename T>
struct Outcome {
    bool done = false;
    std::exception_ptr failure;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
};

template <typename T>
QCoro::Task<> drive(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> outcome, QPointer<QEventLoop> loop)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            outcome->value = true;
        } else {
            outcome->value = co_await std::move(task);
        }
    } catch (...) {
        outcome->failure = std::current_exception();
    }
    outcome->done = true;
    if (loop)
        loop->quit();
}

}  // namespace detail

template <typename T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(30))
{
    auto outcome = std::make_shared<detail::Outcome<T>>();
    QEventLoop loop;
    detail::drive<T>(std::move(task), outcome, QPointer<QEventLoop>(&loop));
    if (!outcome->done) {
        QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!outcome->done)
        throw std::runtime_error("runTask: the task did not finish in time");
    if (outcome->failure)
        std::rethrow_exception(outcome->failure);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome->value);
}

}  // namespace testsupport
