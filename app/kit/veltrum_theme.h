#pragma once

#include "kit/veltrum_palette.h"

#include <QObject>
#include <functional>
#include <optional>

class QWidget;
class VeltrumSystemAppearance;

// The kit has one look, the macOS one; the value exists so that the application states it.
enum class VeltrumLook { macos };

struct VeltrumThemeData {
    VeltrumLook look = VeltrumLook::macos;
    friend bool operator==(const VeltrumThemeData&, const VeltrumThemeData&) = default;
};

enum class VeltrumBrightness { light, dark };

// Holds the effective brightness for the whole process and hands out the palette that
// goes with it. The brightness follows the system appearance; tests and the gallery may
// force one. When it changes, every widget repaints and `changed` tells the components
// that keep colours in a QPalette (text fields) to refresh it.
class VeltrumTheme : public QObject {
    Q_OBJECT
public:
    static VeltrumTheme* instance();

    // The palette of the current brightness. The context is accepted for symmetry with the
    // widget tree; the brightness is the same in every window.
    static const VeltrumPalette& of(const QWidget* context = nullptr);
    // The theme data of the VeltrumApp above `context`, or the default when there is none.
    static VeltrumThemeData dataOf(const QWidget* context);

    VeltrumBrightness brightness() const;
    void setForcedBrightness(std::optional<VeltrumBrightness> brightness);

    // Runs `refresh` now and after every change of brightness while `owner` lives.
    static void follow(QObject* owner, std::function<void()> refresh);

signals:
    void changed();

private:
    explicit VeltrumTheme(QObject* parent);
    void systemChanged();
    void apply(VeltrumBrightness next);

    VeltrumSystemAppearance* m_system = nullptr;
    std::optional<VeltrumBrightness> m_forced;
    VeltrumBrightness m_current = VeltrumBrightness::light;
};
