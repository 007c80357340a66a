#pragma once

#include <QPointer>
#include <QWidget>

class UpdateBlocker;
class UpdateCard;
class Updater;

// Wraps the whole application content: above it, the update card in the bottom-right
// corner, and the blocking screen over everything while an update is mandatory (the
// content then takes neither pointer nor keyboard). With no updater it shows only the
// content. Follows the updater's every change.
class UpdateHost : public QWidget {
    Q_OBJECT
public:
    explicit UpdateHost(QWidget* child, QWidget* parent = nullptr, Updater* updater = nullptr);

    QWidget* child() const { return m_child; }
    // Null without an updater.
    UpdateCard* card() const { return m_card; }
    UpdateBlocker* blocker() const { return m_blocker; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void place();

    QWidget* m_child;
    QPointer<Updater> m_updater;
    UpdateCard* m_card = nullptr;
    UpdateBlocker* m_blocker = nullptr;
};
