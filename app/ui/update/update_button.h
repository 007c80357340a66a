#pragma once

#include <QAbstractButton>

// The update UI's button: primary (accent background, white label) or plain (card
// background, 1 px border). Radius 6, padding 14 × 6, label weight 500; at 45 % opacity
// when disabled.
class UpdateButton : public QAbstractButton {
    Q_OBJECT
public:
    UpdateButton(const QString& label, bool primary, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool m_primary;
};
