#pragma once

#include <QPointer>
#include <QWidget>

#include "ui/update/update_column.h"

class Updater;

// The full-window screen of a mandatory update: why this version can no longer be used,
// the new version's notes, and the way out: install, try the check again, or quit.
class UpdateBlocker : public QWidget {
    Q_OBJECT
public:
    explicit UpdateBlocker(Updater* updater, QWidget* parent = nullptr);

    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<Updater> m_updater;
    QWidget* m_column = nullptr;
    UpdateColumn m_content;
};
