/*
 * Collects a rejection reason and hands it, trimmed, to a callback. Edits, clearing and busy
 * changes all go through refresh(), which attaches or removes the button handlers; pressing Reject
 * and submitting the field both end in submit().
 */
#include "ui/review/reject_row.h"

#include "kit/veltrum_button.h"
#include "kit/veltrum_layout.h"
#include "kit/veltrum_text_field.h"

using namespace VeltrumLayout;

RejectRow::RejectRow(std::function<void(QString)> onReject, std::function<void()> onCancel, QWidget* parent)
    : QWidget(parent)
    , m_onReject(std::move(onReject))
    , m_onCancel(std::move(onCancel))
{
    m_field = new VeltrumTextField;
    m_field->setObjectName(u"reason"_qs);
    m_field->setPlaceholder(tr(placeholder));
    m_field->setOnChanged([this](const QString&) { refresh(); });
    m_field->setOnSubmitted([this](const QString&) { submit(); });
    m_cancel = new VeltrumButton(tr("Cancel"));
    m_cancel->setObjectName(u"cancelReject"_qs);
    m_cancel->setCompact(true);
    m_reject = new VeltrumButton(tr("Reject"), {}, VeltrumButtonKind::destructive);
    m_reject->setObjectName(u"submitReject"_qs);
    m_reject->setCompact(true);

    Row{Margins{12, 8, 12, 0}, Spacing{8}, Grow{m_field}, m_cancel, m_reject}.attachTo(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    refresh();
}

QString RejectRow::reason() const
{
    return m_field->text().trimmed();
}

void RejectRow::clear()
{
    m_field->setText(QString());
    // Called directly, so the Reject button does not depend on the field reporting a change made
    // from code.
    refresh();
}

void RejectRow::focusReason()
{
    m_field->editor()->setFocus(Qt::OtherFocusReason);
}

void RejectRow::setBusy(bool busy)
{
    m_busy = busy;
    refresh();
}

void RejectRow::submit()
{
    // The Return key gets here without passing the button, so the busy and blank checks are
    // repeated; a reason of three spaces trims to nothing and is not sent.
    if (!m_busy && !reason().isEmpty() && m_onReject)
        m_onReject(reason());
}

void RejectRow::refresh()
{
    // The cancel handler is taken away while busy and put back afterwards from m_onCancel.
    m_cancel->setOnPressed(m_busy ? std::function<void()>() : m_onCancel);
    m_reject->setBusy(m_busy);
    if (reason().isEmpty())
        m_reject->setOnPressed({});
    else
        m_reject->setOnPressed([this] { submit(); });
}
