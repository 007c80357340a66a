#pragma once

#include <QStringList>
#include <QWidget>

class Navigation;
class VeltrumButton;
class VeltrumLabel;

namespace channels {

// The side pane while several channels are selected: how many, and a way to scout them
// all at once.
class Multi : public QWidget {
    Q_OBJECT
public:
    Multi(QStringList ids, Navigation* navigation, QWidget* parent = nullptr);

    void setIds(QStringList ids);
    QStringList ids() const { return m_ids; }
    VeltrumLabel* headline() const { return m_headline; }
    VeltrumButton* scoutButton() const { return m_scout; }

private:
    QStringList m_ids;
    VeltrumLabel* m_headline;
    VeltrumButton* m_scout;
};

}  // namespace channels
