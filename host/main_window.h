#pragma once

#include <QMainWindow>

// The one window of the console: content 1320 × 820, never smaller than 1040 × 680
// including its frame, centred, titled before the application draws anything. Closing it
// quits. App draws everything inside it.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QSize contentSize{1320, 820};
    static constexpr QSize minimumFrameSize{1040, 680};

    explicit MainWindow(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fitToFrame();

    bool m_fitted = false;
};
