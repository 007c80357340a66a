#pragma once

#include <exception>

#include <QString>

#include <qcoro/qcorotask.h>

#include "api/api_error.h"

class QWidget;

// The shared ways to show a failure. `context` is the widget of the calling screen (the
// dialog opens over its window); callers check that it is still shown before calling.
// A screen's own actions reach them through runAction (ui/run_action.h).

// "Something went wrong", translated.
QString defaultErrorTitle();

// Shows a failed write. A version conflict offers "Reload" and completes with true when
// the user chose it; every other failure is shown with "OK" and completes with false.
QCoro::Task<bool> reportError(QWidget* context, ApiError error, QString what);
QCoro::Task<bool> reportError(QWidget* context, std::exception_ptr error, QString what);

// The failure's message in an alert with one "OK"; completes when it closes.
QCoro::Task<> showError(QWidget* context, ApiError error, QString title = defaultErrorTitle());
QCoro::Task<> showError(QWidget* context, std::exception_ptr error, QString title = defaultErrorTitle());

// "Changed by someone else": true only when the user chose "Reload".
QCoro::Task<bool> showConflict(QWidget* context, QString what);
