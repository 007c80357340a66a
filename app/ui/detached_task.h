#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

// Starts `task` without waiting for it. QCoro keeps an unawaited task running to its end;
// this adds that a failure nobody handled is written to standard error, naming `what`,
// instead of vanishing.
void startDetached(QCoro::Task<> task, QString what);
