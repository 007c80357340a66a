#include "kit/veltrum_layout.h"

#include <QBoxLayout>

namespace VeltrumLayout {

Grow::Grow(const Box& box, int factor)
    : box(std::make_shared<const Box>(box))
    , factor(factor)
{
}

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
        void operator()(QLayout* child) const
        {
            if (child)
                layout->addLayout(child);
        }
        void operator()(const Margins& m) const { layout->setContentsMargins(m.margins); }
        void operator()(const Spacing& s) const { layout->setSpacing(s.pixels); }
        void operator()(const Stretch& s) const { layout->addStretch(s.factor); }
        void operator()(const Space& s) const { layout->addSpacing(s.pixels); }
        void operator()(const Grow& g) const
        {
            if (g.widget)
                layout->addWidget(g.widget, g.factor);
            else if (g.box)
                layout->addLayout(g.box->layout(), g.factor);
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

QBoxLayout* Box::make(QWidget* widget) const
{
    // A layout that goes on a widget is made on it before it is filled, as the widget's own
    // box would be: it then asks the widget for its first layout pass. One filled first and
    // set afterwards would count as laid out already, and a change to its items could go
    // unnoticed until something else laid the widget out.
    auto layout = new QBoxLayout(m_vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const Item& item : m_items)
        item.addTo(layout);
    return layout;
}

QBoxLayout* Box::layout() const
{
    return make(nullptr);
}

QBoxLayout* Box::attachTo(QWidget* widget) const
{
    return make(widget);
}

QWidget* Box::widget() const
{
    auto made = new QWidget;
    attachTo(made);
    return made;
}

}  // namespace VeltrumLayout
