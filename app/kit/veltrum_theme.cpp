/*
 * Keeps one brightness for the process and announces its changes. System changes and forced values
 * both pass through systemChanged, which picks the value, and apply, which stores and publishes it
 * only if it differs.
 */
#include "kit/veltrum_theme.h"

#include "kit/veltrum_app.h"
#include "kit/veltrum_system_appearance.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

VeltrumTheme::VeltrumTheme(QObject* parent)
    : QObject(parent)
{
    m_system = new VeltrumSystemAppearance(this);
    connect(m_system, &VeltrumSystemAppearance::changed, this, &VeltrumTheme::systemChanged);
    m_current = m_system->dark() ? VeltrumBrightness::dark : VeltrumBrightness::light;
}

VeltrumTheme* VeltrumTheme::instance()
{
    // Owned by the application object so that it goes away with it.
    static QPointer<VeltrumTheme> theme;
    // The QPointer turns null when the application deletes the theme, so a later call creates a
    // new one.
    if (!theme)
        theme = new VeltrumTheme(QCoreApplication::instance());
    return theme;
}

const VeltrumPalette& VeltrumTheme::of(const QWidget*)
{
    return instance()->brightness() == VeltrumBrightness::dark ? VeltrumPalette::darkPalette()
                                                               : VeltrumPalette::light();
}

VeltrumThemeData VeltrumTheme::dataOf(const QWidget* context)
{
    // The search includes `context` itself and the nearest match wins; a null context gives the
    // default.
    for (const QWidget* w = context; w; w = w->parentWidget()) {
        if (auto app = qobject_cast<const VeltrumApp*>(w))
            return app->themeData();
    }
    return VeltrumThemeData{};
}

VeltrumBrightness VeltrumTheme::brightness() const
{
    return m_current;
}

void VeltrumTheme::setForcedBrightness(std::optional<VeltrumBrightness> brightness)
{
    // An empty value returns control to the system appearance at once.
    m_forced = brightness;
    systemChanged();
}

void VeltrumTheme::follow(QObject* owner, std::function<void()> refresh)
{
    refresh();
    // With `owner` as the context object, Qt drops the connection when it is destroyed.
    connect(instance(), &VeltrumTheme::changed, owner, [refresh] { refresh(); });
}

void VeltrumTheme::systemChanged()
{
    if (m_forced) {
        apply(*m_forced);
    } else {
        apply(m_system->dark() ? VeltrumBrightness::dark : VeltrumBrightness::light);
    }
}

void VeltrumTheme::apply(VeltrumBrightness next)
{
    if (next == m_current)
        return;
    // Stored before the signal, because listeners read the palette through of() while it is
    // emitted.
    m_current = next;
    emit changed();
    // Every kit widget paints from the palette at paint time, so a repaint recolours it.
    for (QWidget* w : QApplication::allWidgets())
        w->update();
}
