#pragma once

#include "kit/veltrum_theme.h"

#include <QWidget>
#include <functional>

// The application root: holds the theme data for everything below it, fills itself with
// the home screen (passed through `builder` when one is given), and keeps Qt's own palette
// (selection handles, focus, dialogs Qt draws) in the kit's accent and background colours
// of the current brightness. Modal surfaces open as overlays of the window it sits in.
class VeltrumApp : public QWidget {
    Q_OBJECT
public:
    using Builder = std::function<QWidget*(QWidget* home)>;

    VeltrumApp(const QString& title, QWidget* home, VeltrumThemeData data = {}, Builder builder = {},
               QWidget* parent = nullptr);

    QString title() const { return m_title; }
    VeltrumThemeData themeData() const { return m_data; }
    QWidget* home() const { return m_home; }

private:
    void refreshPalette();

    QString m_title;
    VeltrumThemeData m_data;
    QWidget* m_home;
};
