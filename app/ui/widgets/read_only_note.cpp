/*
 * Shows one fixed, translated sentence as a caption that wraps when the width is short, with a
 * small gap above it.
 */
#include "ui/widgets/read_only_note.h"

#include "kit/veltrum_label.h"
#include "kit/veltrum_layout.h"

ReadOnlyNote::ReadOnlyNote(QWidget* parent)
    : QWidget(parent)
{
    auto label = new VeltrumLabel(tr(text), VeltrumTextRole::caption);
    label->setWordWrap(true);
    VeltrumLayout::Column{VeltrumLayout::Margins{0, 6, 0, 0}, label}.attachTo(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}
