/*
 * Turns a number of hours into a short text and a colour class, then applies the two to a label or
 * a table cell. The rules sit in two free functions, so label and cell agree on the same hours.
 * The label is given a function that picks from a palette, the cell a colour already picked from
 * the caller's palette.
 */
#include "ui/widgets/coverage_text.h"

#include <cmath>

#include "kit/veltrum_table.h"

QString coverageText(double hours)
{
    // A figure the server could not work out reads as unknown, not as "nan h".
    if (std::isnan(hours))
        return QStringLiteral("-");
    if (hours <= 0)
        return CoverageText::tr("0 h");
    const int decimals = hours < 100 ? 1 : 0;
    return CoverageText::tr("%1 h").arg(QString::number(hours, 'f', decimals));
}

CoverageColour coverageColour(double hours, std::optional<double> target)
{
    // Tested before the target, so zero hours are a fault even when the target is 0.
    if (hours <= 0)
        return CoverageColour::danger;
    if (target && hours >= *target - 0.05)
        return CoverageColour::success;
    // NaN ends up here too, since both comparisons are false for it: an unknown figure is a plain
    // "-".
    return CoverageColour::normal;
}

CoverageText::CoverageText(double hours, std::optional<double> target, QWidget* parent)
    : VeltrumLabel({}, VeltrumTextRole::body, parent)
{
    setHours(hours, target);
}

void CoverageText::setHours(double hours, std::optional<double> target)
{
    m_colour = coverageColour(hours, target);
    setText(coverageText(hours));
    switch (m_colour) {
    case CoverageColour::danger:
        setColor([](const VeltrumPalette& p) { return p.danger; });
        break;
    case CoverageColour::success:
        setColor([](const VeltrumPalette& p) { return p.success; });
        break;
    case CoverageColour::normal:
        // Passed so that the colour of earlier hours does not stay on the label.
        setColor({});
        break;
    }
}

VeltrumCell coverageCell(double hours, std::optional<double> target, const VeltrumPalette& palette)
{
    VeltrumCell cell;
    cell.text = coverageText(hours);
    switch (coverageColour(hours, target)) {
    case CoverageColour::danger:
        cell.color = palette.danger;
        break;
    case CoverageColour::success:
        cell.color = palette.success;
        break;
    case CoverageColour::normal:
        break;
    }
    return cell;
}
