#pragma once

#include <QDBusVariant>
#include <QObject>

// Whether the desktop prefers a dark appearance. On Linux the XDG desktop portal's
// colour-scheme setting decides when a portal answers; otherwise the platform palette's
// window colour does. Emits `changed` when the answer may have changed.
class VeltrumSystemAppearance : public QObject {
    Q_OBJECT
public:
    explicit VeltrumSystemAppearance(QObject* parent = nullptr);
    bool dark() const;

signals:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void portalSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
    void askPortal();
    void takePortalValue(const QVariant& value);

    // 0 no preference (or no portal), 1 prefer dark, 2 prefer light.
    uint m_portalScheme = 0;
};
