#pragma once

#include <QColor>
#include <QWidget>
#include <optional>

class QBoxLayout;
class VeltrumNavBar;

// The screen frame: the nav bar (if any) at its natural height, the body filling the rest,
// all on the screen background unless another colour is given.
class VeltrumScaffold : public QWidget {
    Q_OBJECT
public:
    explicit VeltrumScaffold(VeltrumNavBar* navBar, QWidget* body, QWidget* parent = nullptr);

    void setBody(QWidget* body);
    QWidget* body() const { return m_body; }
    VeltrumNavBar* navBar() const { return m_navBar; }
    void setBackground(std::optional<QColor> colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QBoxLayout* m_layout;
    VeltrumNavBar* m_navBar;
    QWidget* m_body;
    std::optional<QColor> m_background;
};
