#include "api/ui_thread.h"

#include <QCoreApplication>
#include <QMetaObject>

void postToUiThread(std::function<void()> work)
{
    // The application object, not the caller's object, is the context: a coroutine
    // whose context died would never resume.
    if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}
