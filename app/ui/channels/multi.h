#pragma once

#include <QStringList>
#include <QWidget>

class Navigation;
class VeltrumButton;
class VeltrumLabel;

namespace channels {

// The side pane while several channels are selected: how many, and, for those who may
// change the guide (scouting starts runs), a way to scout them all at once.
class Multi : public QWidget {
    Q_OBJECT
public:
    Multi(QStringList ids, Navigation* navigation, bool canChange = true, QWidget* parent = nullptr);

    void setIds(QStringList ids);
    QStringList ids() const { return m_ids; }
    VeltrumLabel* headline() const { return m_headline; }
    // None for a user who may not change the guide.
    VeltrumButton* scoutButton() const { return m_scout; }

private:
    QStringList m_ids;
    VeltrumLabel* m_headline;
    VeltrumButton* m_scout = nullptr;
};

}  // namespace channels
