/*
 * Draws a screen's top bar and keeps its title, subtitle and actions in one row layout. The
 * constructor builds the row once and fills the action area through setActions, which swaps that
 * area's contents on later calls too.
 */
#include "kit/veltrum_nav_bar.h"

#include "kit/veltrum_label.h"
#include "kit/veltrum_layout.h"
#include "kit/veltrum_theme.h"

#include <QBoxLayout>
#include <QPainter>

//   ┌──────────────────────────────────────────────────────────── 46 px, `bar`
//   │12 title (14 semibold)                         8 [a] 8 [b] 12
//   │   subtitle (caption)
//   └──────────────────────────────────────────────────────────── 1 px separator
VeltrumNavBar::VeltrumNavBar(const QString& title, const QString& subtitle, QList<QWidget*> actions, QWidget* parent)
    : QWidget(parent)
    , m_title(new VeltrumLabel(title, VeltrumTextRole::body))
    , m_subtitle(new VeltrumLabel(subtitle, VeltrumTextRole::caption))
    , m_actions(VeltrumLayout::Row{}.layout())
{
    setFixedHeight(46);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_title->setPixelSize(14);
    m_title->setWeight(QFont::DemiBold);
    m_subtitle->setVisible(!subtitle.isEmpty());
    // The Ignored width lets a long title shrink with the bar instead of forcing the window wider.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    using namespace VeltrumLayout;
    // The bottom margin of 1 keeps the contents off the separator line. The two stretches centre
    // the text vertically, also when the subtitle is hidden.
    Row{
        Margins{12, 0, 12, 1},
        Grow{Column{Stretch{}, m_title, m_subtitle, Stretch{}}},
        m_actions,
    }
        .attachTo(this);
    setActions(std::move(actions));
}

void VeltrumNavBar::setTitle(const QString& title)
{
    m_title->setText(title);
}

void VeltrumNavBar::setSubtitle(const QString& subtitle)
{
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
}

void VeltrumNavBar::setActions(QList<QWidget*> actions)
{
    // Deleting a widget takes it out of the layout, so the loop below finds only the spacers. A
    // widget already in the bar must not be passed in again, since it is deleted here before the
    // new list is added.
    for (QWidget* old : std::as_const(m_actionWidgets))
        delete old;
    while (QLayoutItem* item = m_actions->takeAt(0))
        delete item;
    m_actionWidgets = actions;
    for (QWidget* action : actions) {
        m_actions->addSpacing(8);
        m_actions->addWidget(action, 0, Qt::AlignVCenter);
    }
}

void VeltrumNavBar::paintEvent(QPaintEvent*)
{
    const VeltrumPalette& p = VeltrumTheme::of(this);
    QPainter painter(this);
    painter.fillRect(rect(), p.bar);
    painter.fillRect(QRect(0, height() - 1, width(), 1), p.separator);
}
