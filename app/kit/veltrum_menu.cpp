/*
 * Opens a popup menu at a point and lets a coroutine caller wait for it to close. showVeltrumMenu
 * guards the items' actions, builds a panel that draws the rows and handles input, and gives it to
 * an overlay that places it inside the window. Mouse and keyboard move one shared highlight index,
 * and both end in the same step, which closes the menu and then runs the action. The panel's size
 * is worked out once from the labels, so its items stay fixed while it is open.
 */
#include "kit/veltrum_menu.h"

#include "kit/veltrum_icon.h"
#include "kit/veltrum_overlay.h"
#include "kit/veltrum_text.h"
#include "kit/veltrum_theme.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <cmath>

namespace {
constexpr int kEdge = 4;
constexpr int kMaxWidth = 360;
constexpr int kPad = 4;
constexpr qreal kRadius = 8;
constexpr int kRowPadX = 8;
constexpr int kRowPadY = 4;
constexpr qreal kRowRadius = 4;
constexpr int kIconSize = 13;
constexpr int kIconGap = 6;

//   ┌ 1 px separator, radius 8, 4 px padding ───┐
//   │ ┌ row: 8 × 4 padding, radius 4 ────────┐  │
//   │ │ [icon 13] 6 label (body)              │  │  accent under the mouse
//   │ └───────────────────────────────────────┘  │
//   └────────────────────────────────────────────┘
class MenuPanel : public QWidget {
public:
    MenuPanel(QList<VeltrumMenuItem> items, int minWidth)
        : m_items(std::move(items))
    {
        setMouseTracking(true);
        const VeltrumTextStyle body = VeltrumText::body(VeltrumTheme::of(this));
        qreal widest = 0;
        for (const auto& item : m_items) {
            widest = std::max(widest, body.width(item.label) + (item.icon ? kIconSize + kIconGap : 0));
        }
        // Row padding, panel padding and two 1 px borders: a widest label of 100.2 px without an
        // icon gives 101 + 16 + 8 + 2 = 127.
        const int rowsWidth = int(std::ceil(widest)) + 2 * kRowPadX + 2 * kPad + 2;
        // The inner max keeps the bounds in order, as std::clamp requires: a minWidth of 400 gives
        // 400 for both, overriding kMaxWidth.
        setFixedSize(std::clamp(rowsWidth, minWidth, std::max(minWidth, kMaxWidth)),
                     2 * kPad + 2 + int(m_items.size()) * rowHeight());
    }

    static int rowHeight() { return int(std::round(VeltrumText::body(VeltrumTheme::of()).lineHeight)) + 2 * kRowPadY; }
    QRect rowRect(int i) const
    {
        return QRect(kPad + 1, kPad + 1 + i * rowHeight(), width() - 2 * kPad - 2, rowHeight());
    }
    // Gives -1 over the border and padding, the value setHovered takes for no highlight.
    int rowAt(QPoint p) const
    {
        for (int i = 0; i < m_items.size(); ++i) {
            if (rowRect(i).contains(p))
                return i;
        }
        return -1;
    }
    void setHovered(int i)
    {
        m_hovered = i;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const VeltrumPalette& p = VeltrumTheme::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(p.separator, 1));
        painter.setBrush(p.dark ? QColor::fromRgba(0xFF3A3A3C) : QColor::fromRgba(0xFFF7F7F7));
        // A 1 px pen is centred on its path, so the half-pixel inset keeps the border on whole
        // pixels inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
        for (int i = 0; i < m_items.size(); ++i) {
            const QRectF row = rowRect(i);
            const bool hot = i == m_hovered;
            if (hot) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(p.accent);
                painter.drawRoundedRect(row, kRowRadius, kRowRadius);
            }
            const QColor fg = hot ? p.onAccent : p.text;
            qreal x = row.left() + kRowPadX;
            if (m_items[i].icon) {
                VeltrumIcon::paint(painter, QRectF(x, row.center().y() - kIconSize / 2.0, kIconSize, kIconSize),
                                   *m_items[i].icon, kIconSize, fg);
                x += kIconSize + kIconGap;
            }
            VeltrumText::body(p, fg).draw(painter, QRectF(x, row.top(), row.right() - kRowPadX - x, row.height()),
                                          m_items[i].label);
        }
    }
    void mouseMoveEvent(QMouseEvent* e) override { setHovered(rowAt(e->position().toPoint())); }
    void leaveEvent(QEvent*) override { setHovered(-1); }
    // QWidget ignores presses by default, which would pass this one on to the parent.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // The row under the mouse at release counts, so a press dragged to another row chooses
        // that one.
        const int row = rowAt(e->position().toPoint());
        if (row < 0 || e->button() != Qt::LeftButton)
            return;
        choose(row);
    }
    // Up and Down move the highlight (wrapping), Home and End jump, Return or Space choose,
    // a letter moves to the next item that starts with it; Escape is the overlay's.
    void keyPressEvent(QKeyEvent* e) override
    {
        // Not zero, because showVeltrumMenu opens nothing for an empty list; the modulo steps
        // below depend on that.
        const int n = int(m_items.size());
        switch (e->key()) {
        case Qt::Key_Down:
            setHovered(m_hovered < 0 ? 0 : (m_hovered + 1) % n);
            return;
        case Qt::Key_Up:
            // Adding n keeps the sum from going negative: from item 0 of 3, (0 + 3 - 1) % 3 is 2.
            setHovered(m_hovered < 0 ? n - 1 : (m_hovered + n - 1) % n);
            return;
        case Qt::Key_Home:
            setHovered(0);
            return;
        case Qt::Key_End:
            setHovered(n - 1);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (m_hovered >= 0)
                choose(m_hovered);
            return;
        default:
            break;
        }
        const QString typed = e->text().trimmed();
        if (!typed.isEmpty() && typed.at(0).isPrint()) {
            for (int k = 1; k <= n; ++k) {
                // Starts after the highlight and tries the highlighted item last: with 4 items and
                // item 1 highlighted the order is 2, 3, 0, 1. With no highlight it is 0, 1, 2, 3.
                const int i = (std::max(m_hovered, -1) + k + n) % n;
                if (m_items[i].label.startsWith(typed, Qt::CaseInsensitive)) {
                    setHovered(i);
                    return;
                }
            }
            // A printable key that matches no label is still used up here.
            return;
        }
        QWidget::keyPressEvent(e);
    }

private:
    void choose(int row)
    {
        // The menu goes first, so an item that opens a sheet shows it without the menu in front.
        const std::function<void()> action = m_items[row].onSelected;
        // `action` is a copy, so nothing after the pop reads the panel or its items.
        popVeltrumRoute(this);
        if (action)
            action();
    }

    QList<VeltrumMenuItem> m_items;
    int m_hovered = -1;
};

class MenuOverlay : public VeltrumOverlay {
public:
    MenuOverlay(QWidget* context, MenuPanel* panel, QPoint position)
        : VeltrumOverlay(context, menuOptions(), panel)
        , m_position(position)
    {
        // Called here and not left to the base constructor, where m_position is not yet set and a
        // virtual call would not reach the panelGeometry below.
        placePanel();
    }

protected:
    QRect panelGeometry(QSize window) const override
    {
        return QRect(veltrumMenuPlacement(window, panel()->size(), m_position), panel()->size());
    }

private:
    // Static because it runs as an argument to the base constructor, before the overlay's own
    // members exist.
    static Options menuOptions()
    {
        Options o;
        o.barrier = Qt::transparent;
        o.barrierLabel = QCoreApplication::translate("VeltrumMenu", "Close menu");
        o.shadow = QColor::fromRgba(0x40000000);
        o.shadowOffsetY = 6;
        o.shadowBlur = 16;
        o.panelRadius = kRadius;
        return o;
    }
    QPoint m_position;
};
}  // namespace

// Shifts the panel to stay kEdge px inside the window: 200 px wide, asked for at x 700 in an 800
// px window, it opens at 596. If the window is too small, the left and top edges win and the far
// side runs over.
QPoint veltrumMenuPlacement(QSize window, QSize panel, QPoint position)
{
    const int left = std::clamp(position.x(), kEdge, std::max(kEdge, window.width() - panel.width() - kEdge));
    const int top = std::clamp(position.y(), kEdge, std::max(kEdge, window.height() - panel.height() - kEdge));
    return {left, top};
}

QCoro::Task<> showVeltrumMenu(QWidget* context, QList<VeltrumMenuItem> items, QPoint position, int minWidth)
{
    if (items.isEmpty())
        co_return;
    // Items capture the widget that opened the menu (a screen, a table), but the menu lives
    // in the window and can outlive it: a shortcut may switch sections under an open menu.
    // The menu goes with its context, and an item never runs once the context is gone.
    QPointer<QWidget> alive(context);
    for (VeltrumMenuItem& item : items) {
        if (item.onSelected) {
            // The old function is moved into the capture before the assignment, so the wrapper can
            // replace the function it holds.
            item.onSelected = [alive, run = std::move(item.onSelected)] {
                if (alive)
                    run();
            };
        }
    }
    auto overlay = new MenuOverlay(context, new MenuPanel(std::move(items), minWidth), position);
    QPointer<VeltrumOverlay> menu(overlay);
    QObject::connect(context, &QObject::destroyed, overlay, [menu] {
        if (menu)
            menu->close();
    });
    co_await overlay->result();
}
