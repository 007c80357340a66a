#include "ui/widgets/error_dialogs.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include "kit/veltrum_dialog.h"

// Every dialog task is created in a statement of its own and then awaited by name: g++ 12
// may destroy the temporaries of a co_await expression (arguments included) twice.

QString defaultErrorTitle()
{
    return QCoreApplication::translate("ErrorDialogs", "Something went wrong");
}

QCoro::Task<bool> reportError(QWidget* context, ApiError error, QString what)
{
    // Aborted: someone else saved the object first; the one failure the user can act on.
    if (error.is(StatusCode::aborted)) {
        QCoro::Task<bool> conflict = showConflict(context, std::move(what));
        const bool reload = co_await std::move(conflict);
        co_return reload;
    }
    QCoro::Task<> shown = showError(context, std::move(error));
    co_await std::move(shown);
    co_return false;
}

QCoro::Task<bool> reportError(QWidget* context, std::exception_ptr error, QString what)
{
    return reportError(context, ApiError::from(error), std::move(what));
}

QCoro::Task<> showError(QWidget* context, ApiError error, QString title)
{
    QList<VeltrumDialogAction<bool>> actions;
    actions.append({QCoreApplication::translate("ErrorDialogs", "OK"), true, true});
    auto dialog = showVeltrumDialog<bool>(context, std::move(title), error.message(), std::move(actions));
    co_await std::move(dialog);
}

QCoro::Task<> showError(QWidget* context, std::exception_ptr error, QString title)
{
    return showError(context, ApiError::from(error), std::move(title));
}

QCoro::Task<bool> showConflict(QWidget* context, QString what)
{
    QList<VeltrumDialogAction<bool>> actions;
    actions.append({QCoreApplication::translate("ErrorDialogs", "Keep editing"), false});
    actions.append({QCoreApplication::translate("ErrorDialogs", "Reload"), true, true});
    auto dialog = showVeltrumDialog<bool>(
        context, QCoreApplication::translate("ErrorDialogs", "Changed by someone else"),
        QCoreApplication::translate("ErrorDialogs",
                                    "%1 was changed by someone else while you were editing. Reload to see the new "
                                    "version; your edits are kept until you do.")
            .arg(what),
        std::move(actions));
    const std::optional<bool> chosen = co_await std::move(dialog);
    co_return chosen.value_or(false);
}
