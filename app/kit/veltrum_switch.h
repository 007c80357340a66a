#pragma once

#include <QString>
#include <QWidget>
#include <functional>

// An on/off switch in a 42 × 26 box, optionally followed by a label; with a label the whole
// row is clickable. The switch never flips itself: a click reports !value and the screen
// sets the new value. Without a handler it is dimmed and ignores clicks. Tab reaches it and
// Space flips it.
class VeltrumSwitch : public QWidget {
    Q_OBJECT
public:
    explicit VeltrumSwitch(QWidget* parent = nullptr);

    void setValue(bool value);
    bool value() const { return m_value; }
    void setOnChanged(std::function<void(bool)> onChanged);
    // Reports !value, as a click does; nothing without a handler.
    void toggle();
    void setLabel(const QString& label);
    const QString& label() const { return m_label; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool m_value = false;
    std::function<void(bool)> m_onChanged;
    QString m_label;
};
