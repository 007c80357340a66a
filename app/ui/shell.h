#pragma once

#include <optional>

#include <QPointer>
#include <QWidget>

#include "state/section.h"
#include "ui/app_context.h"

class BaseStore;
class Footer;
class QBoxLayout;
class VeltrumSidebar;
class VeltrumSplitView;

// The signed-in window: the sidebar of the nine sections with their badges and the
// footer, and the current section's screen beside it. Its parts carry object names:
// sidebar, split and footer.
class Shell : public QWidget {
    Q_OBJECT
public:
    explicit Shell(AppContext context, QWidget* parent = nullptr);

    QWidget* screen() const { return m_screen; }
    std::optional<Section> shownSection() const { return m_shown; }
    // The badge each sidebar item shows ("" for none), in sidebar order.
    QStringList badges() const { return m_badges; }

signals:
    // A section's screen was put in place.
    void sectionShown(Section section);

private:
    void refresh();
    void watchStores();
    QWidget* makeScreen(Section section);
    // Puts the keyboard focus on the first Tab stop of a screen that just opened.
    void focusFirstIn(QWidget* screen);

    AppContext m_context;
    VeltrumSidebar* m_sidebar = nullptr;
    VeltrumSplitView* m_split = nullptr;
    Footer* m_footer = nullptr;
    QWidget* m_contentHolder = nullptr;
    QBoxLayout* m_contentLayout = nullptr;
    QWidget* m_screen = nullptr;
    std::optional<Section> m_shown;
    QStringList m_badges;
    QList<QMetaObject::Connection> m_storeConnections;
};
