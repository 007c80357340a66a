/*
 * Shows a failed action by the first route that applies: conflict dialog, the screen's own
 * display, or error dialog.
 */
#include "ui/run_action.h"

#include "ui/widgets/error_dialogs.h"

namespace detail {

QCoro::Task<> reportActionFailure(QPointer<QWidget> owner, ApiError error, ActionSteps steps)
{
    if (error.is(StatusCode::aborted) && !steps.subject.isEmpty()) {
        QCoro::Task<bool> asked = showConflict(owner, steps.subject);
        const bool reload = co_await std::move(asked);
        // The owner may have gone while the dialog was open, and the callback may reach into it.
        if (reload && owner && steps.reload)
            steps.reload();
        co_return;
    }
    if (steps.show) {
        steps.show(error);
        co_return;
    }
    QCoro::Task<> shown =
        steps.title.isEmpty() ? showError(owner, std::move(error)) : showError(owner, std::move(error), steps.title);
    co_await std::move(shown);
}

}  // namespace detail
