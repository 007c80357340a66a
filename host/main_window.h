#pragma once

#include <QMainWindow>

// The one window of the console. App draws everything inside it.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
};
