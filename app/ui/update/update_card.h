#pragma once

#include <QPointer>
#include <QWidget>

#include "ui/update/update_column.h"

class Updater;

// The card in the bottom-right corner: offers an optional update, shows the outcome of a
// check and errors, and the progress of an installation.
class UpdateCard : public QWidget {
    Q_OBJECT
public:
    explicit UpdateCard(Updater* updater, QWidget* parent = nullptr);

    // Whether the card has anything to show for the updater's state.
    static bool wanted(const Updater& updater);
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<Updater> m_updater;
    UpdateColumn m_column;
};
