#include "ui/widgets/form_heading.h"

#include <QVBoxLayout>

#include "kit/veltrum_label.h"

FormHeading::FormHeading(const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_label(new VeltrumLabel(text, VeltrumTextRole::headline))
{
    auto layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 16, 0, 4);
    layout->addWidget(m_label);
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
