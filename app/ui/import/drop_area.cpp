/*
 * Builds a rounded box with an upload icon, a centred headline and a fixed hint, and paints its
 * own background and border. The headline starts empty, so the owner has to set it. Dragging is
 * not handled here: the owner switches the highlight, which schedules a repaint, and paintEvent
 * picks colours and pen width from that flag.
 */
#include "ui/import/drop_area.h"

#include <QPainter>

#include "kit/veltrum_icon.h"
#include "kit/veltrum_label.h"
#include "kit/veltrum_layout.h"
#include "kit/veltrum_theme.h"

//   ┌ 1 px separator (2 px accent, tinted, while dragging), radius 10 ┐
//   │                          [upload 28]                            │  28 px padding
//   │       Drop a CSV file here, or use "Choose CSV…"  (headline)    │
//   │       Every row is checked first; … (caption, wrapped)          │
//   └─────────────────────────────────────────────────────────────────┘
DropArea::DropArea(QWidget* parent)
    : QWidget(parent)
    , m_headline(new VeltrumLabel(QString(), VeltrumTextRole::headline))
{
    auto icon = new VeltrumIcon(VeltrumIconRole::upload, 28);
    m_headline->setAlignment(Qt::AlignCenter);
    m_headline->setWordWrap(true);
    auto hint = new VeltrumLabel(tr("Every row is checked first; nothing is stored until you commit. Get the column "
                                    "layout with \"Download template\"."),
                                 VeltrumTextRole::caption);
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    using namespace VeltrumLayout;
    Column{Margins{28}, Spacing{10}, Align{icon, Qt::AlignHCenter}, m_headline, hint}.attachTo(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void DropArea::setHeadline(const QString& headline)
{
    m_headline->setText(headline);
}

QString DropArea::headline() const
{
    return m_headline->text();
}

void DropArea::setHighlighted(bool highlighted)
{
    // Repeated calls with the same state stop here, so they cost no repaint.
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

void DropArea::paintEvent(QPaintEvent*)
{
    const VeltrumPalette& p = VeltrumTheme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal pen = m_highlighted ? 2 : 1;
    painter.setPen(QPen(m_highlighted ? p.accent : p.separator, pen));
    painter.setBrush(m_highlighted ? veltrumWithAlpha(p.accent, 0.08) : p.surface);
    // A stroke is centred on its path, so the path moves in by half the pen: 0.5 px for the 1 px
    // line, 1 px for the 2 px one. Without this the outer half would be clipped at the widget's
    // edge.
    const qreal inset = pen / 2;
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 10, 10);
}
