#include "app_entry.h"

#include <QMainWindow>

namespace tavrel {

void startApp(QMainWindow* window)
{
    Q_UNUSED(window);
}

}  // namespace tavrel
