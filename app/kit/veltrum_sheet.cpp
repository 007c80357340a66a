/*
 * Shows a modal sheet with a fixed header, a scrolling body and an optional row of actions.
 * showVeltrumSheet() has the builder make the sheet, hands it to an overlay and waits for the
 * overlay's result. The overlay sizes the panel from naturalHeight() up to a limit set by the
 * window, and places it again when the body asks for a new layout. Past that limit only the body
 * scrolls.
 */
#include "kit/veltrum_sheet.h"

#include "kit/veltrum_label.h"
#include "kit/veltrum_layout.h"
#include "kit/veltrum_overlay.h"
#include "kit/veltrum_theme.h"

#include <QBoxLayout>
#include <QPainter>
#include <QScrollArea>

namespace {
// The total for both sides: a sheet at full height has 40 px free above and below.
constexpr int kWindowMargin = 80;
constexpr qreal kRadius = 12;

// A sheet overlay: centred, at most the window's height less 80 px.
class SheetOverlay : public VeltrumOverlay {
public:
    SheetOverlay(QWidget* context, VeltrumSheet* sheet)
        : VeltrumOverlay(context,
                         Options{QColor::fromRgba(0x66000000), VeltrumSheet::tr("Close"), true, true, 120, true,
                                 QColor::fromRgba(0x55000000), 10, 30, kRadius},
                         sheet)
    {
        // A sheet grows and shrinks with its content (a banner that appears after a failed
        // save, a field that shows): its body box asks for a new layout each time.
        sheet->bodyArea()->widget()->installEventFilter(this);
        // The override of panelGeometry() cannot be reached while the base constructor runs, so
        // the panel is placed from here.
        placePanel();
        setDismissGuard(sheet->dismissGuard());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest
            && watched == static_cast<VeltrumSheet*>(panel())->bodyArea()->widget())
            placePanel();
        return VeltrumOverlay::eventFilter(watched, event);
    }

    QRect panelGeometry(QSize window) const override
    {
        auto sheet = static_cast<VeltrumSheet*>(panel());
        // In a 700 px window a sheet of 400 px keeps its height and starts at 150, while one of
        // 900 px is cut to 620 and starts at 40. The inner max() keeps the height from going
        // negative in windows below 80 px.
        const int h = std::min(sheet->naturalHeight(), std::max(0, window.height() - kWindowMargin));
        const int w = sheet->width();
        return QRect((window.width() - w) / 2, (window.height() - h) / 2, w, h);
    }
};
}  // namespace

using namespace VeltrumLayout;

//   ┌ bar, 1 px separator, radius 12 ──────────┐
//   │ 20 title (headline)                   20 │ 16 px above
//   │    subtitle (secondary), 2 px below it    │ 8 px below
//   │ 20 body (scrolls)                     20 │ 4 px above, 12 below
//   │                  [action] 8 [action]  20 │ 4 px above, 16 below
//   └───────────────────────────────────────────┘
VeltrumSheet::VeltrumSheet(const QString& title, const QString& subtitle, QWidget* body, QList<QWidget*> actions,
                           int width, QWidget* parent)
    : QWidget(parent)
    , m_header(new QWidget)
    , m_scroll(new QScrollArea)
    , m_body(body)
{
    setFixedWidth(width);
    auto titleLabel = new VeltrumLabel(title, VeltrumTextRole::headline);
    titleLabel->setWordWrap(true);
    VeltrumLabel* sub = nullptr;
    if (!subtitle.isEmpty()) {
        sub = new VeltrumLabel(subtitle, VeltrumTextRole::secondary);
        sub->setWordWrap(true);
    }
    Column{Margins{20, 16, 20, 8}, Spacing{2}, titleLabel, sub}.attachTo(m_header);

    QWidget* bodyBox = Column{Margins{20, 4, 20, 12}, body}.widget();
    m_scroll->setWidget(bodyBox);
    // The body box follows the viewport's width, so text wraps; sideways scrolling is turned off
    // below.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget() turns this fill on, so it must be turned off after that call.
    // Otherwise the box would cover the colour that paintEvent() draws.
    bodyBox->setAutoFillBackground(false);

    if (!actions.isEmpty()) {
        m_actions = new QWidget;
        // The leading stretch pushes the actions to the right edge.
        QBoxLayout* row = Row{Margins{20, 4, 20, 16}, Spacing{8}, Stretch{}}.attachTo(m_actions);
        for (QWidget* action : actions)
            row->addWidget(action);
    }
    // Only the scroll area grows or gives way, which keeps the title and the actions in view in a
    // low window.
    Column{m_header, Grow{m_scroll}, m_actions}.attachTo(this);
}

// Adds the parts up by hand, because a scroll area's own size hint is bounded and would not tell
// the body's full height.
int VeltrumSheet::naturalHeight() const
{
    // Takes off the 20 px margins at both sides, so a 480 px sheet measures its body at 440, the
    // width at which its text wraps.
    const int inner = width() - 40;
    int bodyHeight =
        std::max({m_body->sizeHint().height(), m_body->minimumSizeHint().height(), m_body->minimumHeight()});
    if (m_body->hasHeightForWidth())
        bodyHeight = std::max(bodyHeight, m_body->heightForWidth(inner));
    const int headerHeight =
        m_header->hasHeightForWidth() ? m_header->heightForWidth(width()) : m_header->sizeHint().height();
    // The 4 and 12 repeat the body box's margins from the constructor and must change with them. A
    // header of 60, a body of 200 and actions of 52 make 328.
    return headerHeight + bodyHeight + 4 + 12 + (m_actions ? m_actions->sizeHint().height() : 0);
}

void VeltrumSheet::paintEvent(QPaintEvent*)
{
    const VeltrumPalette& p = VeltrumTheme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(p.separator, 1));
    painter.setBrush(p.bar);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}

QCoro::Task<> showVeltrumSheet(QWidget* context, std::function<VeltrumSheet*()> builder)
{
    auto overlay = new SheetOverlay(context, builder());
    // The coroutine suspends here until the overlay's result is ready, so a caller that awaits it
    // continues after that.
    co_await overlay->result();
}
