#include "kit/veltrum_label.h"

#include "kit/veltrum_accessible.h"
#include "kit/veltrum_theme.h"

#include <QPainter>
#include <QTextLayout>
#include <cmath>

VeltrumTextStyle veltrumTextStyle(VeltrumTextRole role, const VeltrumPalette& palette)
{
    switch (role) {
    case VeltrumTextRole::body:
        return VeltrumText::body(palette);
    case VeltrumTextRole::headline:
        return VeltrumText::headline(palette);
    case VeltrumTextRole::title:
        return VeltrumText::title(palette);
    case VeltrumTextRole::caption:
        return VeltrumText::caption(palette);
    case VeltrumTextRole::secondary:
        return VeltrumText::secondary(palette);
    }
    return VeltrumText::body(palette);
}

namespace {
// A reader hears the painted text as static text, unless the label was given a name.
class LabelAccessible : public QAccessibleWidget {
public:
    explicit LabelAccessible(QWidget* label)
        : QAccessibleWidget(label, QAccessible::StaticText)
    {
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<const VeltrumLabel*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};
}  // namespace

VeltrumLabel::VeltrumLabel(const QString& text, VeltrumTextRole role, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_role(role)
{
    static const bool registered = [] {
        veltrumRegisterAccessible("VeltrumLabel",
                                  [](QObject* o) { return new LabelAccessible(static_cast<QWidget*>(o)); });
        return true;
    }();
    Q_UNUSED(registered);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void VeltrumLabel::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    changed();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void VeltrumLabel::setRole(VeltrumTextRole role)
{
    m_role = role;
    changed();
}

void VeltrumLabel::setColor(std::function<QColor(const VeltrumPalette&)> color)
{
    m_color = std::move(color);
    update();
}

void VeltrumLabel::setWeight(std::optional<QFont::Weight> weight)
{
    m_weight = weight;
    changed();
}

void VeltrumLabel::setPixelSize(std::optional<qreal> size)
{
    m_size = size;
    changed();
}

void VeltrumLabel::setAlignment(Qt::Alignment align)
{
    m_align = align;
    update();
}

void VeltrumLabel::setWordWrap(bool wrap)
{
    m_wrap = wrap;
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(wrap);
    // A fixed height would hold a wrapped label to the one line of its size hint: box
    // layouts take the fixed maximum over the height it asks for at its width.
    policy.setVerticalPolicy(wrap ? QSizePolicy::Minimum : QSizePolicy::Fixed);
    setSizePolicy(policy);
    changed();
}

VeltrumTextStyle VeltrumLabel::style() const
{
    const VeltrumPalette& palette = VeltrumTheme::of(this);
    VeltrumTextStyle style = veltrumTextStyle(m_role, palette);
    if (m_size)
        style = style.withSize(*m_size);
    if (m_weight)
        style = style.withWeight(*m_weight);
    if (m_color)
        style = style.withColor(m_color(palette));
    return style;
}

QSize VeltrumLabel::sizeHint() const
{
    const VeltrumTextStyle s = style();
    return {int(std::ceil(s.width(m_text))) + 1, int(std::ceil(s.lineHeight))};
}

QSize VeltrumLabel::minimumSizeHint() const
{
    // Wrapped or elided, a label may shrink to nothing across but keeps one line's height.
    return {0, int(std::ceil(style().lineHeight))};
}

namespace {
// Breaks `text` into lines of at most `width` px; every line then gets the style's line
// height, whatever the font's own spacing.
QList<QTextLine> wrapLines(QTextLayout& layout, qreal width)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QList<QTextLine> lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << line;
    }
    layout.endLayout();
    return lines;
}
}  // namespace

int VeltrumLabel::heightForWidth(int width) const
{
    if (!m_wrap)
        return sizeHint().height();
    const VeltrumTextStyle s = style();
    QTextLayout layout(m_text, s.font);
    const qsizetype lines = std::max<qsizetype>(1, wrapLines(layout, width).size());
    return int(std::ceil(lines * s.lineHeight));
}

void VeltrumLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const VeltrumTextStyle s = style();
    if (!m_wrap) {
        s.draw(painter, rect(), m_text, m_align);
        return;
    }
    QTextLayout layout(m_text, s.font);
    const QList<QTextLine> lines = wrapLines(layout, width());
    painter.setPen(s.color);
    // A label given more height than its lines need places them as a one-line label
    // places its line (centred unless told otherwise).
    const qreal spare = std::max<qreal>(0, height() - lines.size() * s.lineHeight);
    const qreal top = std::floor((m_align & Qt::AlignBottom) ? spare : (m_align & Qt::AlignVCenter) ? spare / 2 : 0);
    for (int i = 0; i < lines.size(); ++i) {
        const QTextLine& line = lines[i];
        qreal x = 0;
        if (m_align & Qt::AlignHCenter)
            x = (width() - line.naturalTextWidth()) / 2;
        if (m_align & Qt::AlignRight)
            x = width() - line.naturalTextWidth();
        // Centre the font's line box in the style's line box.
        const qreal y = top + i * s.lineHeight + (s.lineHeight - line.height()) / 2;
        line.draw(&painter, QPointF(x - line.x(), y - line.y()));
    }
}

void VeltrumLabel::changed()
{
    updateGeometry();
    update();
}
