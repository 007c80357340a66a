#pragma once

#include <QWidget>

class VeltrumSplitDivider;

// The window's split between the sidebar and the content. The sidebar is as wide as the
// user dragged it, kept between 140 px and 35 % of the width (at most 360 px); the stored
// width is re-clamped at every layout so a narrow window does not forget a wide choice.
class VeltrumSplitView : public QWidget {
    Q_OBJECT
public:
    VeltrumSplitView(QWidget* sidebar, QWidget* content, int sidebarWidth = 200, QWidget* parent = nullptr);

    void setShowSidebar(bool show);
    bool showSidebar() const { return m_show; }
    int storedWidth() const { return m_width; }
    // The sidebar's width for an available width W (what layout gives it).
    int shownSidebarWidth(int available) const;
    VeltrumSplitDivider* divider() const { return m_divider; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int maxWidth(int available) const;
    void relayout();

    QWidget* m_sidebar;
    QWidget* m_content;
    VeltrumSplitDivider* m_divider;
    int m_width;
    int m_dragStart = 0;
    bool m_show = true;
};
