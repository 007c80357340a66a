#pragma once

#include <QString>
#include <QTest>

#include "kit/veltrum_table.h"

namespace testsupport {

// Clicks the row of `table` keyed `key` (with `modifiers` held); fails the test when the
// table shows no such row.
inline void clickRow(VeltrumTable* table, const QString& key, Qt::KeyboardModifiers modifiers = {})
{
    const int index = int(table->displayKeys().indexOf(key));
    QVERIFY2(index >= 0, qPrintable(key));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, modifiers, table->rowRect(index).center());
}

}  // namespace testsupport
