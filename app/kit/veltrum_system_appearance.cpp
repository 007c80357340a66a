/*
 * Tells whether the desktop is dark, from the settings portal on the session bus or, failing that,
 * from the application palette. The constructor starts listening to both. Portal values, whether
 * from the first read or a later signal, pass through takePortalValue, which stores them and emits
 * changed. Listeners then ask dark() again.
 */
#include "kit/veltrum_system_appearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace {
const char* const kService = "org.freedesktop.portal.Desktop";
const char* const kPath = "/org/freedesktop/portal/desktop";
const char* const kInterface = "org.freedesktop.portal.Settings";
const char* const kNamespace = "org.freedesktop.appearance";
const char* const kKey = "color-scheme";

// The portal wraps the value in one or two variants depending on its version.
QVariant unwrap(QVariant value)
{
    // Loops until a plain value is left, so the depth of the wrapping does not matter.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>()) {
        value = qvariant_cast<QDBusVariant>(value).variant();
    }
    return value;
}
}  // namespace

VeltrumSystemAppearance::VeltrumSystemAppearance(QObject* parent)
    : QObject(parent)
{
    // A filter on the application object sees the events of other objects too, hence the check of
    // watched in eventFilter.
    if (auto app = QCoreApplication::instance())
        app->installEventFilter(this);
    askPortal();
}

bool VeltrumSystemAppearance::dark() const
{
    if (m_portalScheme == 1)
        return true;
    if (m_portalScheme == 2)
        return false;
    // Reached when the portal states no preference. Lightness runs from 0 to 255, so 128 splits it
    // in the middle.
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    return window.lightness() < 128;
}

bool VeltrumSystemAppearance::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == QCoreApplication::instance()
        && (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::ThemeChange)) {
        emit changed();
    }
    // Only observes; returning true would keep the event from its receiver.
    return false;
}

void VeltrumSystemAppearance::askPortal()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Subscribed before the read, so a change made while the reply is pending is not missed.
    bus.connect(kService, kPath, kInterface, "SettingChanged", this,
                SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Read");
    call << QString::fromLatin1(kNamespace) << QString::fromLatin1(kKey);
    // Asked without blocking: a desktop without a portal must not delay the first window.
    auto watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        QDBusPendingReply<QVariant> reply = *w;
        // An error, such as no portal or no reply within 2000 ms, leaves the stored scheme
        // untouched.
        if (!reply.isError())
            takePortalValue(unwrap(reply.value()));
        w->deleteLater();
    });
}

void VeltrumSystemAppearance::portalSettingChanged(const QString& nameSpace, const QString& key,
                                                   const QDBusVariant& value)
{
    // The signal is sent for other settings as well.
    if (nameSpace == QLatin1String(kNamespace) && key == QLatin1String(kKey)) {
        takePortalValue(unwrap(value.variant()));
    }
}

void VeltrumSystemAppearance::takePortalValue(const QVariant& value)
{
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    // Values that are no number or lie above 2 become 0, which leaves the decision to the palette.
    const uint next = ok && scheme <= 2 ? scheme : 0;
    if (next == m_portalScheme)
        return;
    m_portalScheme = next;
    emit changed();
}
