/*
 * Lays out a sidebar, a divider and the content by hand, and gives the content everything when the
 * sidebar is hidden. Drags store a width, and each layout clamps it again without overwriting it.
 * Hiding keeps it too, so the sidebar comes back as wide as before.
 */
#include "kit/veltrum_split_view.h"

#include "kit/veltrum_split_divider.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int kMinSidebar = 140;
constexpr int kMaxSidebar = 360;
}  // namespace

VeltrumSplitView::VeltrumSplitView(QWidget* sidebar, QWidget* content, int sidebarWidth, QWidget* parent)
    : QWidget(parent)
    , m_sidebar(sidebar)
    , m_content(content)
    , m_width(sidebarWidth)
{
    m_divider = new VeltrumSplitDivider([this] { m_dragStart = shownSidebarWidth(width()); },
                                        [this](int dx) {
                                            // Plus, as the sidebar is at the left and grows with a
                                            // drag to the right.
                                            m_width = std::clamp(m_dragStart + dx, kMinSidebar, maxWidth(width()));
                                            relayout();
                                        },
                                        this);
    sidebar->setParent(this);
    content->setParent(this);
    relayout();
}

void VeltrumSplitView::setShowSidebar(bool show)
{
    m_show = show;
    relayout();
}

int VeltrumSplitView::maxWidth(int available) const
{
    // 810 px gives floor(283.5) = 283; 300 px gives 105, raised to 140; 1200 px gives 420, cut to
    // 360. The result is never below kMinSidebar, which the clamps using it as upper bound rely
    // on.
    return std::clamp(int(std::floor(0.35 * available)), kMinSidebar, kMaxSidebar);
}

int VeltrumSplitView::shownSidebarWidth(int available) const
{
    return std::clamp(m_width, kMinSidebar, maxWidth(available));
}

void VeltrumSplitView::resizeEvent(QResizeEvent*)
{
    relayout();
}

void VeltrumSplitView::relayout()
{
    m_sidebar->setVisible(m_show);
    m_divider->setVisible(m_show);
    if (!m_show) {
        m_content->setGeometry(rect());
        return;
    }
    const int s = shownSidebarWidth(width());
    m_sidebar->setGeometry(0, 0, s, height());
    m_divider->setGeometry(s, 0, VeltrumSplitDivider::kWidth, height());
    const int left = s + VeltrumSplitDivider::kWidth;
    // A window narrower than sidebar and divider leaves the content zero width, not a negative
    // one.
    m_content->setGeometry(left, 0, std::max(0, width() - left), height());
}
