/*
 * Lays the update card and the blocking screen over the application's content and keeps both in
 * step with the updater. Its change signal and the theme lead to refresh, which sets visibility,
 * content, stacking and focus and ends in place; a resize needs only place. Without an updater at
 * construction neither overlay is made.
 */
#include "ui/update/update_host.h"

#include <QLayout>

#include "kit/veltrum_theme.h"
#include "ui/update/update_blocker.h"
#include "ui/update/update_button.h"
#include "ui/update/update_card.h"
#include "update/updater.h"

namespace {
constexpr int kCardWidth = 380;
constexpr int kCardMargin = 16;
}  // namespace

UpdateHost::UpdateHost(QWidget* child, QWidget* parent, Updater* updater)
    : QWidget(parent)
    , m_child(child)
    , m_updater(updater ? updater : Updater::installed())
{
    m_child->setParent(this);
    if (!m_updater)
        return;
    m_card = new UpdateCard(m_updater, this);
    m_card->setFixedWidth(kCardWidth);
    m_card->hide();
    m_blocker = new UpdateBlocker(m_updater, this);
    m_blocker->hide();
    connect(m_updater, &Updater::changed, this, &UpdateHost::refresh);
    // The labels get their colours when they are built, so new colours take a rebuild, not just a
    // repaint.
    VeltrumTheme::follow(this, [this] { refresh(); });
}

void UpdateHost::refresh()
{
    if (!m_updater)
        return;
    const bool mandatory = m_updater->decision().need == UpdateNeed::mandatory;
    // Read before the visibility changes below, to tell a blocker that is just appearing from one
    // already up. Only the former gets its first button focused; later rebuilds leave the focus to
    // restoreFocus.
    const bool wasBlocking = m_blocker->isVisible();
    // Disabled, the content beneath takes no click, key or shortcut, and gives up the focus.
    m_child->setEnabled(!mandatory);
    m_blocker->setVisible(mandatory);
    if (mandatory) {
        m_blocker->refresh();
        m_blocker->raise();
        if (!wasBlocking) {
            if (auto* first = m_blocker->findChild<UpdateButton*>(); first && first->isEnabled())
                first->setFocus();
            else
                m_blocker->setFocus();
        }
    }
    const bool card = UpdateCard::wanted(*m_updater);
    if (card)
        m_card->refresh();
    m_card->setVisible(card);
    if (card)
        m_card->raise();
    // Last, because the card's height depends on its new content and place skips a hidden card.
    place();
}

void UpdateHost::place()
{
    m_child->setGeometry(rect());
    if (!m_card)
        return;
    m_blocker->setGeometry(rect());
    if (m_card->isVisible()) {
        const int height = m_card->layout()->totalHeightForWidth(kCardWidth);
        // In a 1000 × 700 host a card 120 high lands at x = 1000 - 16 - 380 = 604 and y = 700 - 16
        // - 120 = 564.
        m_card->setGeometry(width() - kCardMargin - kCardWidth, this->height() - kCardMargin - height, kCardWidth,
                            height);
    }
}

void UpdateHost::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}
