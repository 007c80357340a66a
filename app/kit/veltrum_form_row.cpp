#include "kit/veltrum_form_row.h"

#include "kit/veltrum_label.h"
#include "kit/veltrum_layout.h"
#include "kit/veltrum_text_field.h"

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
    using namespace VeltrumLayout;
    m_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QWidget* labelBox = Column{Margins{0, 5, 10, 0}, m_label, Stretch{}}.widget();
    labelBox->setFixedWidth(labelWidth);

    // Fields that grow fill the column; fixed-size controls (switches) sit at its left.
    const bool grows = child->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag;
    // The label names the control for a screen reader, as a buddy would.
    if (auto field = qobject_cast<VeltrumTextField*>(child)) {
        field->setFieldName(label);
    } else if (child->accessibleName().isEmpty()) {
        child->setAccessibleName(label);
    }
    m_help->setWordWrap(true);
    m_help->hide();
    Row{
        Margins{0, 5, 0, 5},
        labelBox,
        Grow{Column{Spacing{3}, Align{child, grows ? Qt::Alignment() : Qt::AlignLeft}, m_help, Stretch{}}},
    }
        .attachTo(this);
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
