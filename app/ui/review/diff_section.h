#pragma once

#include <functional>

#include <QList>
#include <QWidget>

#include "ui/review/programme_lines.h"

class ColorTag;
class QBoxLayout;
class VeltrumButton;
class VeltrumLabel;

// One part of a diff ("Added", "Changed" or "Removed"): its title beside a tag with the
// count in the section's colour, then the first 40 programme lines until "Show all N"
// expands it for good. The diff view leaves out a section without lines.
// Its parts carry object names: sectionTitle, count, lines and showAllLines.
class DiffSection : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCollapsedLines = 40;

    DiffSection(const QString& title, std::function<QColor(const VeltrumPalette&)> colour, QWidget* parent = nullptr);

    void setLines(QList<ProgrammeLine> lines);
    int count() const { return int(m_all.size()); }
    bool expanded() const { return m_expanded; }
    void expand();

private:
    void refresh();

    std::function<QColor(const VeltrumPalette&)> m_colour;
    QList<ProgrammeLine> m_all;
    bool m_expanded = false;
    VeltrumLabel* m_title;
    QBoxLayout* m_header;
    ColorTag* m_tag = nullptr;
    ProgrammeLines* m_lines;
    VeltrumButton* m_showAll;
};
