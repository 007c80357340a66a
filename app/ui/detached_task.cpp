#include "ui/detached_task.h"

#include <exception>

#include <QtGlobal>

#include "api/api_error.h"

namespace {
QCoro::Task<> watch(QCoro::Task<> task, QString what)
{
    std::exception_ptr failure;
    try {
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        qCritical("Tavrel EPG: %s failed: %s", qPrintable(what), qPrintable(ApiError::from(failure).message()));
}
}  // namespace

void startDetached(QCoro::Task<> task, QString what)
{
    watch(std::move(task), std::move(what));
}
