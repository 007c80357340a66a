#pragma once

#include <QRectF>

class QPainter;
struct VeltrumPalette;

// The ring that shows which painted control has the keyboard focus: 2 px of accent just
// inside `box`, following its corner radius. Controls take the focus from Tab only, so a
// ring always means the keyboard is there.
void veltrumPaintFocusRing(QPainter& painter, const QRectF& box, qreal radius, const VeltrumPalette& palette);
