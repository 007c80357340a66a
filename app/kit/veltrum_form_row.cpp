#include "kit/veltrum_form_row.h"

#include "kit/veltrum_label.h"
#include "kit/veltrum_text_field.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

//   5 px
//   [label, right-aligned, 10 px right, 5 px top | labelWidth] [child      ]
//                                                             3 px
//                                                             [help caption]
//   5 px
VeltrumFormRow::VeltrumFormRow(const QString& label, QWidget* child, int labelWidth, QWidget* parent)
    : QWidget(parent)
    , m_label(new VeltrumLabel(label, VeltrumTextRole::secondary))
    , m_help(new VeltrumLabel({}, VeltrumTextRole::caption))
    , m_child(child)
{
    auto row = new QHBoxLayout(this);
    row->setContentsMargins(0, 5, 0, 5);
    row->setSpacing(0);

    auto labelBox = new QWidget;
    labelBox->setFixedWidth(labelWidth);
    auto labelLayout = new QVBoxLayout(labelBox);
    labelLayout->setContentsMargins(0, 5, 10, 0);
    m_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    labelLayout->addWidget(m_label);
    labelLayout->addStretch(1);
    row->addWidget(labelBox);

    auto column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    // Fields that grow fill the column; fixed-size controls (switches) sit at its left.
    const bool grows = child->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag;
    column->addWidget(child, 0, grows ? Qt::Alignment() : Qt::AlignLeft);
    // The label names the control for a screen reader, as a buddy would.
    if (auto field = qobject_cast<VeltrumTextField*>(child)) {
        field->setFieldName(label);
    } else if (child->accessibleName().isEmpty()) {
        child->setAccessibleName(label);
    }
    m_help->setWordWrap(true);
    m_help->hide();
    column->addWidget(m_help);
    column->addStretch(1);
    row->addLayout(column, 1);
}

void VeltrumFormRow::setLabel(const QString& label)
{
    m_label->setText(label);
}

void VeltrumFormRow::setHelp(const QString& help)
{
    m_help->setText(help);
    m_help->setVisible(!help.isEmpty());
}
