#pragma once

#include <QMargins>
#include <QWidget>
#include <initializer_list>
#include <memory>
#include <variant>
#include <vector>

class QBoxLayout;
class QLayout;

// Box layouts written as the nesting they make, so a screen's structure reads at a glance:
//
//   using namespace VeltrumLayout;
//   Column{
//       filterBar,
//       errorBox,
//       Row{Spacing{8}, Grow{table}, sidePane},  // a row inside the column
//       Stretch{},
//   }.attachTo(this);
//
// A column or row has no margins and no spacing unless it says so (Margins, Spacing).
// Widgets are handed to the layout, which parents them to the widget it is attached to.
// A null widget or layout is left out, so a part that only some users get can stand in its place:
//   Column{form, canChange ? saveButton : nullptr, readOnlyNote}
namespace VeltrumLayout {

// The box's margins, all four or each (left, top, right, bottom).
struct Margins {
    QMargins margins;
    Margins(int all)
        : margins(all, all, all, all)
    {
    }
    Margins(int left, int top, int right, int bottom)
        : margins(left, top, right, bottom)
    {
    }
};
// The gap between neighbouring items.
struct Spacing {
    int pixels;
};
// Space that grows with the box, shared by `factor`.
struct Stretch {
    int factor = 1;
};
// A fixed gap of `pixels` along the box.
struct Space {
    int pixels;
};
class Box;

// A widget or a nested box that takes the free space, shared by `factor`.
struct Grow {
    Grow(QWidget* widget, int factor = 1)
        : widget(widget)
        , factor(factor)
    {
    }
    Grow(const Box& box, int factor = 1);

    QWidget* widget = nullptr;
    std::shared_ptr<const Box> box;
    int factor = 1;
};
// A widget at its size hint, aligned inside its cell.
struct Align {
    QWidget* widget;
    Qt::Alignment alignment;
};

// One entry of a column or row.
class Item {
public:
    Item(QWidget* widget)
        : m_value(widget)
    {
    }
    Item(QLayout* layout)
        : m_value(layout)
    {
    }
    Item(Margins margins)
        : m_value(margins)
    {
    }
    Item(Spacing spacing)
        : m_value(spacing)
    {
    }
    Item(Stretch stretch)
        : m_value(stretch)
    {
    }
    Item(Space space)
        : m_value(space)
    {
    }
    Item(Grow grow)
        : m_value(grow)
    {
    }
    Item(Align align)
        : m_value(align)
    {
    }
    Item(const Box& box);

    void addTo(QBoxLayout* layout) const;

private:
    std::variant<QWidget*, QLayout*, Margins, Spacing, Stretch, Space, Grow, Align, std::shared_ptr<const Box>> m_value;
};

// Items laid out along one direction; Column and Row say which.
class Box {
public:
    // A new layout holding the items (not yet attached to a widget).
    QBoxLayout* layout() const;
    // Lays `widget` out with the items and returns its layout.
    QBoxLayout* attachTo(QWidget* widget) const;
    // A new plain widget laid out with the items.
    QWidget* widget() const;

protected:
    Box(bool vertical, std::initializer_list<Item> items)
        : m_vertical(vertical)
        , m_items(items)
    {
    }

private:
    QBoxLayout* make(QWidget* widget) const;

    bool m_vertical;
    std::vector<Item> m_items;
};

// Items from top to bottom.
class Column : public Box {
public:
    Column(std::initializer_list<Item> items)
        : Box(true, items)
    {
    }
};

// Items from left to right.
class Row : public Box {
public:
    Row(std::initializer_list<Item> items)
        : Box(false, items)
    {
    }
};

}  // namespace VeltrumLayout
