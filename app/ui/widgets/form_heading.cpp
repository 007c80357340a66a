/*
 * Wraps a headline label in fixed margins and passes the text through to it, keeping no copy of
 * its own.
 */
#include "ui/widgets/form_heading.h"

#include "kit/veltrum_label.h"
#include "kit/veltrum_layout.h"

FormHeading::FormHeading(const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_label(new VeltrumLabel(text, VeltrumTextRole::headline))
{
    VeltrumLayout::Column{VeltrumLayout::Margins{0, 16, 0, 4}, m_label}.attachTo(this);
    // Keeps spare height in a form from stretching the heading.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void FormHeading::setText(const QString& text)
{
    m_label->setText(text);
}

QString FormHeading::text() const
{
    return m_label->text();
}
