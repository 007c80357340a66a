#include "ui/widgets/fact_row.h"

#include <QVBoxLayout>

#include "kit/veltrum_form_row.h"
#include "kit/veltrum_selectable_text.h"

FactRow::FactRow(const QString& label, const QString& value, QWidget* parent)
    : QWidget(parent)
    , m_value(new VeltrumSelectableText({}, VeltrumTextRole::body))
{
    // The value sits 5 px below the row's top, level with the label's text.
    auto holder = new QWidget;
    // The value takes the row's width: a wrapping label held at its own size hint would
    // be cut to whatever it measured first.
    holder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 5, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_value);
    m_row = new VeltrumFormRow(label, holder, labelWidth);
    auto layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_row);
    setValue(value);
}

void FactRow::setValue(const QString& value)
{
    m_value->setText(value.isEmpty() ? QStringLiteral("-") : value);
}

QString FactRow::shownValue() const
{
    return m_value->text();
}
