#pragma once

#include <QFuture>
#include <QPromise>

#include <thread>
#include <type_traits>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

// Runs `work` on a thread of its own and resumes the awaiting coroutine on its own thread
// with the result. For blocking file work (unpacking, hashing a bundle) that must not
// freeze the window. `work` must not throw and must own everything it touches.
template <typename Work>
QCoro::Task<std::invoke_result_t<Work>> runOnWorkerThread(Work work)
{
    using Result = std::invoke_result_t<Work>;
    QPromise<Result> promise;
    QFuture<Result> future = promise.future();
    promise.start();
    std::thread([promise = std::move(promise), work = std::move(work)]() mutable {
        promise.addResult(work());
        promise.finish();
    }).detach();
    co_return co_await future;
}
