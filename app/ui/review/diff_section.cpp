/*
 * Shows a titled group of programme lines with a count tag, cut to a fixed number until it is
 * expanded. setLines() stores the full list and replaces the tag; it and expand() both end in
 * refresh(), which decides what the line widget gets and whether the button shows. The expanded
 * state outlives later setLines() calls.
 */
#include "ui/review/diff_section.h"

#include <QBoxLayout>

#include "kit/veltrum_button.h"
#include "kit/veltrum_label.h"
#include "kit/veltrum_layout.h"
#include "kit/veltrum_theme.h"
#include "ui/widgets/color_tag.h"

using namespace VeltrumLayout;

DiffSection::DiffSection(const QString& title, std::function<QColor(const VeltrumPalette&)> colour, QWidget* parent)
    : QWidget(parent)
    , m_colour(std::move(colour))
{
    m_title = new VeltrumLabel(title, VeltrumTextRole::headline);
    m_title->setObjectName(u"sectionTitle"_qs);
    m_header = Row{Spacing{8}, m_title, Stretch{}}.layout();
    m_lines = new ProgrammeLines(m_colour);
    m_lines->setObjectName(u"lines"_qs);
    m_showAll = new VeltrumButton(
        QString(), [this] { expand(); }, VeltrumButtonKind::plain);
    m_showAll->setObjectName(u"showAllLines"_qs);

    Column{Margins{0, 12, 0, 0}, Spacing{4}, m_header, m_lines, Align{m_showAll, Qt::AlignLeft}}.attachTo(this);
    VeltrumTheme::follow(this, [this] {
        if (m_tag)
            m_tag->setColour(m_colour(VeltrumTheme::of(this)));
    });
    refresh();
}

void DiffSection::setLines(QList<ProgrammeLine> lines)
{
    m_all = std::move(lines);
    delete m_tag;
    m_tag = new ColorTag(QString::number(m_all.size()), m_colour(VeltrumTheme::of(this)));
    m_tag->setObjectName(u"count"_qs);
    // Index 1 lies between the title and the stretch, so the tag sits right beside the title.
    m_header->insertWidget(1, m_tag);
    refresh();
}

void DiffSection::expand()
{
    m_expanded = true;
    refresh();
}

void DiffSection::refresh()
{
    // With 41 lines the first 40 show above "Show all 41"; exactly 40 show whole, without the
    // button.
    const bool cut = !m_expanded && m_all.size() > kCollapsedLines;
    m_lines->setLines(cut ? m_all.mid(0, kCollapsedLines) : m_all);
    m_showAll->setLabel(tr("Show all %1").arg(m_all.size()));
    m_showAll->setVisible(cut);
}
