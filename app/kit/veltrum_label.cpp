#include "kit/veltrum_label.h"

#include "kit/veltrum_theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

VeltrumTextStyle veltrumTextStyle(VeltrumTextRole role, const VeltrumPalette& palette) {
  switch (role) {
    case VeltrumTextRole::body: return VeltrumText::body(palette);
    case VeltrumTextRole::headline: return VeltrumText::headline(palette);
    case VeltrumTextRole::title: return VeltrumText::title(palette);
    case VeltrumTextRole::caption: return VeltrumText::caption(palette);
    case VeltrumTextRole::secondary: return VeltrumText::secondary(palette);
  }
  return VeltrumText::body(palette);
}

VeltrumLabel::VeltrumLabel(const QString& text, VeltrumTextRole role, QWidget* parent)
    : QWidget(parent), m_text(text), m_role(role) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void VeltrumLabel::setText(const QString& text) {
  if (text == m_text) return;
  m_text = text;
  changed();
}

void VeltrumLabel::setRole(VeltrumTextRole role) {
  m_role = role;
  changed();
}

void VeltrumLabel::setColor(std::function<QColor(const VeltrumPalette&)> color) {
  m_color = std::move(color);
  update();
}

void VeltrumLabel::setWeight(std::optional<QFont::Weight> weight) {
  m_weight = weight;
  changed();
}

void VeltrumLabel::setPixelSize(std::optional<qreal> size) {
  m_size = size;
  changed();
}

void VeltrumLabel::setAlignment(Qt::Alignment align) {
  m_align = align;
  update();
}

void VeltrumLabel::setWordWrap(bool wrap) {
  m_wrap = wrap;
  QSizePolicy policy = sizePolicy();
  policy.setHeightForWidth(wrap);
  setSizePolicy(policy);
  changed();
}

VeltrumTextStyle VeltrumLabel::style() const {
  const VeltrumPalette& palette = VeltrumTheme::of(this);
  VeltrumTextStyle style = veltrumTextStyle(m_role, palette);
  if (m_size) style = style.withSize(*m_size);
  if (m_weight) style = style.withWeight(*m_weight);
  if (m_color) style = style.withColor(m_color(palette));
  return style;
}

QSize VeltrumLabel::sizeHint() const {
  const VeltrumTextStyle s = style();
  return {int(std::ceil(s.width(m_text))) + 1, int(std::ceil(s.lineHeight))};
}

QSize VeltrumLabel::minimumSizeHint() const {
  const VeltrumTextStyle s = style();
  if (m_wrap) return {0, int(std::ceil(s.lineHeight))};
  // One line that elides: it may shrink to nothing but keeps its line height.
  return {0, int(std::ceil(s.lineHeight))};
}

int VeltrumLabel::heightForWidth(int width) const {
  if (!m_wrap) return sizeHint().height();
  const VeltrumTextStyle s = style();
  const QFontMetricsF metrics(s.font);
  const QRectF box = metrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, m_text);
  const int lines = std::max(1, int(std::round(box.height() / metrics.lineSpacing())));
  return int(std::ceil(lines * s.lineHeight));
}

void VeltrumLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const VeltrumTextStyle s = style();
  if (!m_wrap) {
    s.draw(painter, rect(), m_text, m_align);
    return;
  }
  painter.setFont(s.font);
  painter.setPen(s.color);
  painter.drawText(rect(), int(m_align & ~Qt::AlignVCenter) | Qt::AlignTop | Qt::TextWordWrap, m_text);
}

void VeltrumLabel::changed() {
  updateGeometry();
  update();
}
