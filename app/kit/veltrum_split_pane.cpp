/*
 * Places a main widget, a divider and a side panel next to each other by hand, without a layout.
 * Only a drag changes the stored width; relayout clamps a copy of it to the present size, so a
 * wide choice returns when the window grows.
 */
#include "kit/veltrum_split_pane.h"

#include "kit/veltrum_split_divider.h"

#include <algorithm>

namespace {
constexpr int kMainReserve = 280;
constexpr int kMaxSide = 1200;
}  // namespace

VeltrumSplitPane::VeltrumSplitPane(QWidget* main, QWidget* side, int sideWidth, int minSideWidth, QWidget* parent)
    : QWidget(parent)
    , m_main(main)
    , m_side(side)
    , m_width(sideWidth)
    , m_min(minSideWidth)
{
    // Starts from the width on screen, which may be less than the stored one, so the divider does
    // not jump.
    m_divider = new VeltrumSplitDivider([this] { m_dragStart = shownSideWidth(width()); },
                                        [this](int dx) {
                                            // Minus, as the panel is at the right: from 400, a dx
                                            // of -40 gives 440.
                                            m_width = std::clamp(m_dragStart - dx, m_min, maxWidth(width()));
                                            relayout();
                                        },
                                        this);
    main->setParent(this);
    side->setParent(this);
    relayout();
}

int VeltrumSplitPane::maxWidth(int available) const
{
    // The main side keeps its own minimum width (a table with many fixed columns sets one),
    // at least kMainReserve; the side's lower bound wins when the window is too narrow for both.
    const int reserve = std::max(kMainReserve, m_main->minimumWidth());
    // With a minimum of 320 and a reserve of 280, 1000 px allows 713, while 500 px leaves 213 and
    // yields 320.
    return std::max(m_min, std::min(available - reserve - VeltrumSplitDivider::kWidth, kMaxSide));
}

int VeltrumSplitPane::shownSideWidth(int available) const
{
    return std::clamp(m_width, m_min, maxWidth(available));
}

void VeltrumSplitPane::resizeEvent(QResizeEvent*)
{
    relayout();
}

void VeltrumSplitPane::relayout()
{
    const int p = shownSideWidth(width());
    const int mainWidth = std::max(0, width() - p - VeltrumSplitDivider::kWidth);
    m_main->setGeometry(0, 0, mainWidth, height());
    m_divider->setGeometry(mainWidth, 0, VeltrumSplitDivider::kWidth, height());
    m_side->setGeometry(mainWidth + VeltrumSplitDivider::kWidth, 0, p, height());
}
