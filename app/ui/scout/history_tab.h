#pragma once

#include <functional>

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "api/wire/scout.h"

class ScoutStore;
class VeltrumTable;

// Every scout run, newest first. Choosing one brings it into focus; activating it (double
// click or Return) also opens the results tab on it.
// Its table carries the object name table.
class HistoryTab : public QWidget {
    Q_OBJECT
public:
    HistoryTab(ScoutStore* store, std::function<void()> onOpen, QWidget* parent = nullptr);

private:
    void refresh();
    QCoro::Task<> open(epg::ScoutRun run);

    QPointer<ScoutStore> m_store;
    std::function<void()> m_onOpen;
    VeltrumTable* m_table;
};
