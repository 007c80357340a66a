/*
 * Runs a coroutine that its caller will not await, turning a failure into a value so that it can
 * be logged after the caller returned.
 */
#include "ui/detached_task.h"

#include <QtGlobal>

#include "api/attempt.h"

namespace {
QCoro::Task<> watch(QCoro::Task<> task, QString what)
{
    QCoro::Task<Attempt<>> attempted = attempt(std::move(task));
    const Attempt<> outcome = co_await std::move(attempted);
    if (outcome.error)
        qCritical("Tavrel EPG: %s failed: %s", qPrintable(what), qPrintable(outcome.error->message()));
}
}  // namespace

void startDetached(QCoro::Task<> task, QString what)
{
    watch(std::move(task), std::move(what));
}
