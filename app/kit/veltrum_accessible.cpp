/*
 * Presents the parts of a painted widget to screen readers as accessible children, though no child
 * widgets exist for them. A table maps class names to maker functions, and one factory given to Qt
 * looks makers up there. A container creates a child the first time its index is asked for,
 * registers it with Qt and remembers the id. The child holds only its container and index and asks
 * the container for each answer, so it must not outlive it.
 */
#include "kit/veltrum_accessible.h"

#include <QHash>
#include <QWidget>

namespace {

QHash<QByteArray, std::function<QAccessibleInterface*(QObject*)>>& makers()
{
    static QHash<QByteArray, std::function<QAccessibleInterface*(QObject*)>> table;
    return table;
}

// Returning null for an unlisted class lets Qt try its other factories and then the name of the
// base class.
QAccessibleInterface* factory(const QString& className, QObject* object)
{
    const auto found = makers().constFind(className.toLatin1());
    return found == makers().constEnd() ? nullptr : (*found)(object);
}

// One part of a painted widget: a segment, a row. It answers from its container, so it
// stays right as the widget's content changes, and turns invalid when the part goes.
class Part : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    Part(const VeltrumAccessibleParts* container, int index)
        : m_container(container)
        , m_index(index)
    {
    }

    // Checked on each call because the part count may shrink: with 3 parts index 2 is valid, with
    // 2 parts it is not, and it becomes valid again if the count grows back.
    bool isValid() const override { return m_container->isValid() && m_index < m_container->partCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_container->window(); }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return const_cast<VeltrumAccessibleParts*>(m_container); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        if (t == QAccessible::Name)
            return m_container->partName(m_index);
        if (t == QAccessible::Description)
            return m_container->partDescription(m_index);
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QWidget* w = static_cast<const QWidget*>(m_container->object());
        const QRect r = m_container->partRect(m_index);
        // Readers expect screen coordinates, so only the corner is mapped: a 60x20 part at (10, 4)
        // in a widget whose origin is at (200, 100) gives (210, 104), still 60x20.
        return QRect(w->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return m_container->partRole(); }
    QAccessible::State state() const override
    {
        QAccessible::State s = isValid() ? m_container->partState(m_index) : QAccessible::State();
        s.invalid = !isValid();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        if (name == pressAction() && isValid())
            const_cast<VeltrumAccessibleParts*>(m_container)->pressPart(m_index);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    const VeltrumAccessibleParts* m_container;
    int m_index;
};

}  // namespace

void veltrumRegisterAccessible(const char* className, std::function<QAccessibleInterface*(QObject*)> make)
{
    // The table is empty only before the first registration, so the factory is installed once.
    // Registering a class name again replaces its maker.
    if (makers().isEmpty())
        QAccessible::installFactory(factory);
    makers().insert(QByteArray(className), std::move(make));
}

VeltrumAccessibleParts::VeltrumAccessibleParts(QWidget* widget, QAccessible::Role role, QAccessible::Role partRole)
    : QAccessibleWidget(widget, role)
    , m_partRole(partRole)
{
}

VeltrumAccessibleParts::~VeltrumAccessibleParts()
{
    // The parts keep a raw pointer to this container, so they are deleted through Qt's registry
    // before it goes.
    for (QAccessible::Id id : std::as_const(m_parts))
        QAccessible::deleteAccessibleInterface(id);
}

QAccessibleInterface* VeltrumAccessibleParts::child(int index) const
{
    if (index < 0 || index >= partCount())
        return nullptr;
    const auto found = m_parts.constFind(index);
    if (found != m_parts.constEnd())
        return QAccessible::accessibleInterface(*found);
    // Registration hands the part to Qt's cache, and the stored id makes later calls for this
    // index return the same object.
    auto part = new Part(this, index);
    m_parts.insert(index, QAccessible::registerAccessibleInterface(part));
    return part;
}

int VeltrumAccessibleParts::indexOfChild(const QAccessibleInterface* child) const
{
    // Searches only parts already created by child(); anything else gives -1.
    for (auto it = m_parts.constBegin(); it != m_parts.constEnd(); ++it) {
        if (QAccessible::accessibleInterface(it.value()) == child)
            return it.key();
    }
    return -1;
}

QAccessibleInterface* VeltrumAccessibleParts::childAt(int x, int y) const
{
    // The point arrives in screen coordinates while partRect() uses the widget's. Where parts
    // overlap, the lowest index wins.
    const QPoint local = widget()->mapFromGlobal(QPoint(x, y));
    for (int i = 0; i < partCount(); ++i) {
        if (partRect(i).contains(local))
            return child(i);
    }
    return nullptr;
}
