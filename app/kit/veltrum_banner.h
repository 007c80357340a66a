#pragma once

#include "kit/veltrum_tone.h"

#include <QWidget>

class VeltrumLabel;

// A full-width strip that tells something in a tone, with an optional action at the right.
class VeltrumBanner : public QWidget {
    Q_OBJECT
public:
    explicit VeltrumBanner(const QString& message, VeltrumTone tone = VeltrumTone::neutral, QWidget* action = nullptr,
                           QWidget* parent = nullptr);

    void setMessage(const QString& message);
    void setTone(VeltrumTone tone);
    VeltrumTone tone() const { return m_tone; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VeltrumLabel* m_message;
    VeltrumTone m_tone;
};
