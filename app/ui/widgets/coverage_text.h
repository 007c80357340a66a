#pragma once

#include <optional>

#include "kit/veltrum_label.h"

// How the hours of schedule in a period are coloured: none at all is a fault, reaching the
// target (within 0.05 h, so 23.96 of 24 counts) is good, anything else is plain.
enum class CoverageColour { danger, success, normal };

// "0 h" for no hours; otherwise one decimal below 100 and none from 100 up ("23.9 h",
// "168 h").
QString coverageText(double hours);
CoverageColour coverageColour(double hours, std::optional<double> target);
// The same as a table cell: the text, coloured as above.
struct VeltrumCell;
struct VeltrumPalette;
VeltrumCell coverageCell(double hours, std::optional<double> target, const VeltrumPalette& palette);

// The hours of schedule a period has, as the channel tables show them.
class CoverageText : public VeltrumLabel {
    Q_OBJECT
public:
    explicit CoverageText(double hours, std::optional<double> target = std::nullopt, QWidget* parent = nullptr);

    void setHours(double hours, std::optional<double> target = std::nullopt);
    CoverageColour colour() const { return m_colour; }

private:
    CoverageColour m_colour = CoverageColour::normal;
};
