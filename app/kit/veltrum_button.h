#pragma once

#include "kit/veltrum_icon_role.h"

#include <QAbstractButton>
#include <QFont>
#include <functional>
#include <optional>

class QTimer;
struct VeltrumPalette;

enum class VeltrumButtonKind { primary, secondary, destructive, plain };

// The push button. It is disabled by giving it no handler, and while busy (a spinner takes
// the icon's place). Clicking does not take keyboard focus; Tab does, and Space or Return
// then presses it.
class VeltrumButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit VeltrumButton(const QString& label = {}, std::function<void()> onPressed = {},
                           VeltrumButtonKind kind = VeltrumButtonKind::secondary, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    QString label() const { return text(); }
    void setIconRole(std::optional<VeltrumIconRole> icon);
    // For a button that shows only an icon: what a screen reader calls it, and its tooltip.
    void setIconLabel(const QString& label);
    void setOnPressed(std::function<void()> onPressed);
    void setKind(VeltrumButtonKind kind);
    VeltrumButtonKind kind() const { return m_kind; }
    void setCompact(bool compact);
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    // A semibold label: the default action of an alert dialog.
    void setEmphasised(bool emphasised);

    bool isHovered() const { return m_hovered; }

    // Forces the hover look, for the gallery's renderings of each state.
    void showHoveredForPreview(bool hovered);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void refreshEnabled();
    bool bordered() const;
    QFont labelFont() const;
    QColor foreground(const VeltrumPalette& palette) const;

    std::function<void()> m_onPressed;
    std::optional<VeltrumIconRole> m_icon;
    VeltrumButtonKind m_kind;
    bool m_compact = false;
    bool m_busy = false;
    bool m_emphasised = false;
    bool m_hovered = false;
    // Whether the focus came from the keyboard (or the program), which shows the ring. Qt
    // also focuses the first Tab stop when a window opens; that alone shows no ring.
    bool m_ringWanted = false;
    QTimer* m_spin;
};
