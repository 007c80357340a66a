#pragma once

#include <QWidget>
#include <functional>

class VeltrumLabel;

// A list row: title and optional subtitle at the left, an optional trailing widget at the
// right; selected rows are tinted, the row under the mouse is shaded, a click calls onTap.
// A row with onTap is a Tab stop: Return or Space taps it, Up and Down move to the rows
// beside it. A screen reader hears a list item named by the title.
class VeltrumRow : public QWidget {
    Q_OBJECT
public:
    explicit VeltrumRow(const QString& title, const QString& subtitle = {}, QWidget* trailing = nullptr,
                        QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setSubtitle(const QString& subtitle);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    QString title() const;
    QString subtitle() const;
    void setOnTap(std::function<void()> onTap);
    // Calls onTap, as a click does.
    void tap();
    bool isHovered() const { return m_hovered; }
    void showHoveredForPreview(bool hovered);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    VeltrumLabel* m_title;
    VeltrumLabel* m_subtitle;
    std::function<void()> m_onTap;
    bool m_selected = false;
    bool m_hovered = false;
};
