#include <QApplication>

#include "app_entry.h"
#include "main_window.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavrel EPG"));
    QApplication::setOrganizationDomain(QStringLiteral("veltrum.com"));

    MainWindow window;
    window.show();
    tavrel::startApp(&window);
    return app.exec();
}
