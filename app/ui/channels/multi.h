#pragma once

#include <QStringList>
#include <QWidget>

class Navigation;
class VeltrumButton;
class VeltrumLabel;

namespace channels {

// The side pane while several channels are selected: how many, and, for those who may
// change the guide (scouting starts runs), a way to scout them all at once. Its parts carry
// object names: headline and scout.
class Multi : public QWidget {
    Q_OBJECT
public:
    Multi(QStringList ids, Navigation* navigation, bool canChange = true, QWidget* parent = nullptr);

    void setIds(QStringList ids);
    QStringList ids() const { return m_ids; }

private:
    QStringList m_ids;
    VeltrumLabel* m_headline;
    VeltrumButton* m_scout = nullptr;
};

}  // namespace channels
