#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <functional>

// What screen readers see of the kit's painted widgets. A painted widget has no child
// widgets for its parts (segments, rows, cells), so it describes them itself: it derives
// from VeltrumAccessibleParts and answers for each part, and the kit hands those parts to
// the reader as items of their own.
//
// Each painted widget registers how to make its interface with veltrumRegisterAccessible
// (once, when the first one is made); Qt asks for it when a reader looks.
void veltrumRegisterAccessible(const char* className, std::function<QAccessibleInterface*(QObject*)> make);

class VeltrumAccessibleParts : public QAccessibleWidget {
public:
    VeltrumAccessibleParts(QWidget* widget, QAccessible::Role role, QAccessible::Role partRole);
    ~VeltrumAccessibleParts() override;

    virtual int partCount() const = 0;
    virtual QString partName(int i) const = 0;
    virtual QString partDescription(int) const { return {}; }
    // In the widget's coordinates.
    virtual QRect partRect(int i) const = 0;
    virtual QAccessible::State partState(int) const { return {}; }
    // What a reader's "press" on the part does.
    virtual void pressPart(int) {}

    QAccessible::Role partRole() const { return m_partRole; }

    int childCount() const override { return partCount(); }
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

private:
    QAccessible::Role m_partRole;
    mutable QHash<int, QAccessible::Id> m_parts;
};
