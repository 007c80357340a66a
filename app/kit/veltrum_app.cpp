/*
 * Builds the root widget of an app: it fills itself with the home widget, or with what the builder
 * makes of it, and copies theme colours into its Qt palette through a callback registered with the
 * theme.
 */
#include "kit/veltrum_app.h"

#include <QLocale>

#include "kit/veltrum_layout.h"

VeltrumApp::VeltrumApp(const QString& title, QWidget* home, VeltrumThemeData data, Builder builder, QWidget* parent)
    : QWidget(parent)
    , m_title(title)
    , m_data(data)
    , m_home(home)
{
    // Child widgets without a locale of their own inherit this one, whatever the system's is.
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    VeltrumLayout::Column{builder ? builder(home) : home}.attachTo(this);
    VeltrumTheme::follow(this, [this] { refreshPalette(); });
}

void VeltrumApp::refreshPalette()
{
    const VeltrumPalette& p = VeltrumTheme::of(this);
    // Starting from the current palette keeps the roles not set below.
    QPalette pal = palette();
    pal.setColor(QPalette::Highlight, p.accent);
    pal.setColor(QPalette::HighlightedText, p.onAccent);
    pal.setColor(QPalette::Window, p.background);
    pal.setColor(QPalette::Base, p.control);
    pal.setColor(QPalette::WindowText, p.text);
    pal.setColor(QPalette::Text, p.text);
    pal.setColor(QPalette::ButtonText, p.text);
    pal.setColor(QPalette::Button, p.control);
    pal.setColor(QPalette::PlaceholderText, p.tertiaryText);
    setPalette(pal);
    setAutoFillBackground(true);
}
