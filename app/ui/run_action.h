#pragma once

#include <functional>
#include <optional>

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "api/attempt.h"

// How one user action of a screen shows itself; every field is optional.
struct ActionSteps {
    // Called with true as the action starts and with false when it has ended and its
    // failure has been shown (only while the screen lives).
    std::function<void(bool)> busy;
    // Shows a failure in the screen itself (a banner). Without it a failure opens the
    // error dialog.
    std::function<void(const ApiError&)> show;
    // The error dialog's title ("Could not read the file"); "Something went wrong" when empty.
    QString title;
    // The object named in "Changed by someone else" ("This channel"). With it, a version
    // conflict opens that dialog instead of the above.
    QString subject;
    // Called when the user chose Reload in that dialog.
    std::function<void()> reload;
};

namespace detail {
QCoro::Task<> reportActionFailure(QPointer<QWidget> owner, ApiError error, ActionSteps steps);
}

// One user action of `owner`, step by step: busy on, await `work`, stop if the owner went
// away, show the failure as `steps` say, busy off. Completes with the work's outcome, or
// with nothing when the owner went away meanwhile (then nothing of it may be touched).
//
//   QCoro::Task<std::optional<Attempt<>>> saving = runAction(this, m_store->save(item), {
//       .busy = [this](bool busy) { setBusy(busy); },
//       .subject = tr("This pattern"),
//   });
//   const std::optional<Attempt<>> saved = co_await std::move(saving);
//   if (saved && saved->ok())
//       popVeltrumRoute(this);
template <typename T>
QCoro::Task<std::optional<Attempt<T>>> runAction(QWidget* owner, QCoro::Task<T> work, ActionSteps steps = {})
{
    QPointer<QWidget> alive(owner);
    if (steps.busy)
        steps.busy(true);
    QCoro::Task<Attempt<T>> attempted = attempt(std::move(work));
    Attempt<T> outcome = co_await std::move(attempted);
    if (!alive)
        co_return std::nullopt;
    if (outcome.error) {
        QCoro::Task<> reported = detail::reportActionFailure(alive, *outcome.error, steps);
        co_await std::move(reported);
        if (!alive)
            co_return std::nullopt;
    }
    if (steps.busy)
        steps.busy(false);
    co_return outcome;
}
