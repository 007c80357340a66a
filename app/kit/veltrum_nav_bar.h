#pragma once

#include <QList>
#include <QWidget>

class QBoxLayout;
class VeltrumLabel;

// The top bar of a screen: title (and subtitle) at the left, actions at the right.
class VeltrumNavBar : public QWidget {
    Q_OBJECT
public:
    explicit VeltrumNavBar(const QString& title, const QString& subtitle = {}, QList<QWidget*> actions = {},
                           QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setSubtitle(const QString& subtitle);
    // Replaces the actions; the previous ones are deleted.
    void setActions(QList<QWidget*> actions);

    VeltrumLabel* titleLabel() const { return m_title; }
    VeltrumLabel* subtitleLabel() const { return m_subtitle; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VeltrumLabel* m_title;
    VeltrumLabel* m_subtitle;
    QBoxLayout* m_actions;
    QList<QWidget*> m_actionWidgets;
};
