#include "ui/widgets/fact_row.h"

#include "kit/veltrum_form_row.h"
#include "kit/veltrum_layout.h"
#include "kit/veltrum_selectable_text.h"

using namespace VeltrumLayout;

FactRow::FactRow(const QString& label, const QString& value, QWidget* parent)
    : QWidget(parent)
    , m_value(new VeltrumSelectableText({}, VeltrumTextRole::body))
{
    // The value sits 5 px below the row's top, level with the label's text.
    QWidget* holder = Column{Margins{0, 5, 0, 0}, m_value}.widget();
    // The value takes the row's width: a wrapping label held at its own size hint would
    // be cut to whatever it measured first.
    holder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_row = new VeltrumFormRow(label, holder, labelWidth);
    Column{m_row}.attachTo(this);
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
