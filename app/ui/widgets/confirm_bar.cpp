#include "ui/widgets/confirm_bar.h"

#include <QHBoxLayout>

#include "kit/veltrum_banner.h"
#include "kit/veltrum_button.h"

ConfirmBar::ConfirmBar(const QString& text, const QString& actionLabel, std::function<void()> onConfirm,
                       std::function<void()> onCancel, bool destructive, bool busy, QWidget* parent)
    : QWidget(parent)
    , m_onCancel(std::move(onCancel))
{
    auto buttons = new QWidget;
    auto row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_cancel = new VeltrumButton(tr("Cancel"), {}, VeltrumButtonKind::secondary);
    m_cancel->setCompact(true);
    m_action = new VeltrumButton(actionLabel, std::move(onConfirm),
                                 destructive ? VeltrumButtonKind::destructive : VeltrumButtonKind::primary);
    m_action->setCompact(true);
    row->addWidget(m_cancel);
    row->addWidget(m_action);

    m_banner = new VeltrumBanner(text, destructive ? VeltrumTone::danger : VeltrumTone::warning, buttons);
    auto layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_banner);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_busy = !busy;  // so that setBusy applies the state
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
