#include "kit/veltrum_layout.h"

#include <QBoxLayout>

namespace VeltrumLayout {

Item::Item(const Box& box)
    : m_value(std::make_shared<const Box>(box))
{
}

void Item::addTo(QBoxLayout* layout) const
{
    struct Adder {
        QBoxLayout* layout;
        void operator()(QWidget* widget) const
        {
            if (widget)
                layout->addWidget(widget);
        }
        void operator()(QLayout* child) const { layout->addLayout(child); }
        void operator()(const Margins& m) const { layout->setContentsMargins(m.margins); }
        void operator()(const Spacing& s) const { layout->setSpacing(s.pixels); }
        void operator()(const Stretch& s) const { layout->addStretch(s.factor); }
        void operator()(const Space& s) const { layout->addSpacing(s.pixels); }
        void operator()(const Grow& g) const
        {
            if (g.widget)
                layout->addWidget(g.widget, g.factor);
        }
        void operator()(const Align& a) const
        {
            if (a.widget)
                layout->addWidget(a.widget, 0, a.alignment);
        }
        void operator()(const std::shared_ptr<const Box>& box) const { layout->addLayout(box->layout()); }
    };
    std::visit(Adder{layout}, m_value);
}

QBoxLayout* Box::layout() const
{
    auto layout = new QBoxLayout(m_vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const Item& item : m_items)
        item.addTo(layout);
    return layout;
}

QBoxLayout* Box::attachTo(QWidget* widget) const
{
    QBoxLayout* made = layout();
    widget->setLayout(made);
    return made;
}

QWidget* Box::widget() const
{
    auto made = new QWidget;
    attachTo(made);
    return made;
}

}  // namespace VeltrumLayout
