#pragma once

#include <QByteArray>

#include <qcoro/qcorotask.h>

// The pilot CA certificate shipped inside the application, unchanged. Fails (with a plain
// std::runtime_error) when the asset is missing or unreadable: the application cannot
// trust its servers without it.
QCoro::Task<QByteArray> loadPilotCa();
