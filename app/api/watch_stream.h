#pragma once

#include <optional>

#include <QObject>

#include "api/api_error.h"
#include "api/wire/watch.h"

// One open change stream. Signals arrive on the UI thread. `ended` fires exactly once,
// with no error when the server ended the stream normally, unless `cancel` came first:
// after `cancel` nothing more is emitted.
class WatchStream : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void cancel() = 0;

signals:
    void received(const epg::ChangeEvent& event);
    void ended(const std::optional<ApiError>& error);
};
