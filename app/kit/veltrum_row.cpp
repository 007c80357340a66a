#include "kit/veltrum_row.h"

#include "kit/veltrum_label.h"
#include "kit/veltrum_theme.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

//   12 title (body)                    [trailing] 12    8 px above and below
//      subtitle (caption)
VeltrumRow::VeltrumRow(const QString& title, const QString& subtitle, QWidget* trailing, QWidget* parent)
    : QWidget(parent), m_title(new VeltrumLabel(title)), m_subtitle(new VeltrumLabel(subtitle, VeltrumTextRole::caption)) {
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  auto row = new QHBoxLayout(this);
  row->setContentsMargins(12, 8, 12, 8);
  row->setSpacing(8);
  auto texts = new QVBoxLayout;
  texts->setSpacing(0);
  m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  m_subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  texts->addWidget(m_title);
  texts->addWidget(m_subtitle);
  m_subtitle->setVisible(!subtitle.isEmpty());
  row->addLayout(texts, 1);
  if (trailing) row->addWidget(trailing, 0, Qt::AlignVCenter);
}

void VeltrumRow::setTitle(const QString& title) { m_title->setText(title); }

void VeltrumRow::setSubtitle(const QString& subtitle) {
  m_subtitle->setText(subtitle);
  m_subtitle->setVisible(!subtitle.isEmpty());
}

void VeltrumRow::setSelected(bool selected) {
  m_selected = selected;
  update();
}

void VeltrumRow::setOnTap(std::function<void()> onTap) { m_onTap = std::move(onTap); }

void VeltrumRow::showHoveredForPreview(bool hovered) {
  m_hovered = hovered;
  update();
}

void VeltrumRow::paintEvent(QPaintEvent*) {
  const VeltrumPalette& p = VeltrumTheme::of(this);
  QPainter painter(this);
  if (m_selected) {
    painter.fillRect(rect(), p.selection);
  } else if (m_hovered) {
    painter.fillRect(rect(), p.hover);
  }
}

void VeltrumRow::enterEvent(QEnterEvent*) {
  m_hovered = true;
  update();
}

void VeltrumRow::leaveEvent(QEvent*) {
  m_hovered = false;
  update();
}

void VeltrumRow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap) m_onTap();
}
