#pragma once

#include "kit/veltrum_text.h"

#include <QWidget>
#include <functional>

// Which of the five text styles a label uses.
enum class VeltrumTextRole { body, headline, title, caption, secondary };

// A text in one of the kit's styles, recoloured with the theme. One line with an ellipsis
// unless word wrap is on. Overrides (colour, weight, size) apply on top of the role.
class VeltrumLabel : public QWidget {
    Q_OBJECT
public:
    explicit VeltrumLabel(const QString& text = {}, VeltrumTextRole role = VeltrumTextRole::body,
                          QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    void setRole(VeltrumTextRole role);
    // A palette colour picked at paint time, e.g. [](auto& p) { return p.danger; }.
    void setColor(std::function<QColor(const VeltrumPalette&)> color);
    void setWeight(std::optional<QFont::Weight> weight);
    void setPixelSize(std::optional<qreal> size);
    void setAlignment(Qt::Alignment align);
    void setWordWrap(bool wrap);

    VeltrumTextStyle style() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_wrap; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void changed();

    QString m_text;
    VeltrumTextRole m_role;
    std::function<QColor(const VeltrumPalette&)> m_color;
    std::optional<QFont::Weight> m_weight;
    std::optional<qreal> m_size;
    Qt::Alignment m_align = Qt::AlignLeft | Qt::AlignVCenter;
    bool m_wrap = false;
};

VeltrumTextStyle veltrumTextStyle(VeltrumTextRole role, const VeltrumPalette& palette);
