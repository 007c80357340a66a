/*
 * Puts a message and two buttons into a banner and switches them between idle and busy. The
 * confirm handler is handed over to the action button, while the cancel handler stays in the bar,
 * because going busy takes it off its button and going idle must put it back.
 */
#include "ui/widgets/confirm_bar.h"

#include "kit/veltrum_banner.h"
#include "kit/veltrum_button.h"
#include "kit/veltrum_layout.h"

using namespace VeltrumLayout;

ConfirmBar::ConfirmBar(const QString& text, const QString& actionLabel, std::function<void()> onConfirm,
                       std::function<void()> onCancel, bool destructive, bool busy, QWidget* parent)
    : QWidget(parent)
    , m_onCancel(std::move(onCancel))
{
    // Created without a handler; the setBusy() call that ends the constructor supplies it when the
    // bar starts idle.
    m_cancel = new VeltrumButton(tr("Cancel"), {}, VeltrumButtonKind::secondary);
    m_cancel->setCompact(true);
    m_action = new VeltrumButton(actionLabel, std::move(onConfirm),
                                 destructive ? VeltrumButtonKind::destructive : VeltrumButtonKind::primary);
    m_action->setCompact(true);
    QWidget* buttons = Row{Spacing{8}, m_cancel, m_action}.widget();

    m_banner = new VeltrumBanner(text, destructive ? VeltrumTone::danger : VeltrumTone::warning, buttons);
    Row{m_banner}.attachTo(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_busy = !busy;  // so that setBusy applies the state
    // Has to come after both buttons exist, as it works on each of them.
    setBusy(busy);
}

void ConfirmBar::setText(const QString& text)
{
    m_banner->setMessage(text);
}

void ConfirmBar::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    m_action->setBusy(busy);
    // A button without a handler is drawn and behaves disabled.
    m_cancel->setOnPressed(busy ? std::function<void()>() : m_onCancel);
}
