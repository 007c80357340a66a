#include "main_window.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Tavrel EPG"));
    setMinimumSize(minimumFrameSize);
    resize(contentSize);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_fitted) {
        m_fitted = true;
        // The frame's size is known only once the window manager has framed the window.
        QTimer::singleShot(0, this, &MainWindow::fitToFrame);
    }
}

void MainWindow::fitToFrame()
{
    // The minimum counts the frame (title bar and borders); Qt's minimum counts content.
    const QSize frame = frameGeometry().size() - geometry().size();
    setMinimumSize(minimumFrameSize - frame);
    if (const QScreen* screen = this->screen()) {
        QRect placed = frameGeometry();
        placed.moveCenter(screen->availableGeometry().center());
        move(placed.topLeft());
    }
}
