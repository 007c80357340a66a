/*
 * Stacks a spinner, a message and an action button between two stretches, which keep the group
 * centred vertically. All three exist from the start, and the setters only show, hide or fill
 * them, so their order in the column stays fixed.
 */
#include "kit/veltrum_empty.h"

#include "kit/veltrum_button.h"
#include "kit/veltrum_label.h"
#include "kit/veltrum_layout.h"
#include "kit/veltrum_spinner.h"

VeltrumEmpty::VeltrumEmpty(const QString& message, bool loading, QWidget* parent)
    : QWidget(parent)
    , m_spinner(new VeltrumSpinner(10))
    , m_message(new VeltrumLabel(message, VeltrumTextRole::secondary))
    , m_action(new VeltrumButton)
{
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_action->hide();
    using namespace VeltrumLayout;
    Column{
        Spacing{8}, Stretch{}, Align{m_spinner, Qt::AlignHCenter}, m_message, Align{m_action, Qt::AlignHCenter},
        Stretch{},
    }
        .attachTo(this);
    // Runs after the column is attached, as showing a widget that has no parent would open it as a
    // window of its own.
    setLoading(loading);
}

void VeltrumEmpty::setAction(const QString& label, std::function<void()> onPressed)
{
    // Tests the handler before the move below leaves it in an unspecified state.
    m_action->setVisible(bool(onPressed));
    m_action->setLabel(label);
    m_action->setOnPressed(std::move(onPressed));
}

QString VeltrumEmpty::message() const
{
    return m_message->text();
}

void VeltrumEmpty::setMessage(const QString& message)
{
    m_message->setText(message);
}

void VeltrumEmpty::setLoading(bool loading)
{
    m_spinner->setVisible(loading);
}

bool VeltrumEmpty::isLoading() const
{
    // isVisible would also be false while a parent is not shown, so the spinner's own hidden flag
    // is asked instead.
    return !m_spinner->isHidden();
}
