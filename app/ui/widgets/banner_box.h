#pragma once

#include <optional>

#include <QWidget>

#include "kit/veltrum_tone.h"

class ApiError;
class VeltrumBanner;

// A screen's banner between its filter bar and its content, padded 12 px at the sides and
// 8 px above; the whole box (padding included) hides while there is nothing to say.
class BannerBox : public QWidget {
    Q_OBJECT
public:
    explicit BannerBox(VeltrumTone tone = VeltrumTone::danger, QWidget* parent = nullptr);

    VeltrumBanner* banner() const { return m_banner; }

    // Shows `message`, or hides the box when there is none.
    void setMessage(const std::optional<QString>& message);
    // A store's last failure: its message, or nothing.
    void setError(const std::optional<ApiError>& error);

private:
    VeltrumBanner* m_banner;
};
