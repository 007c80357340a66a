#include "ui/widgets/read_only_note.h"

#include <QVBoxLayout>

#include "kit/veltrum_label.h"

ReadOnlyNote::ReadOnlyNote(QWidget* parent)
    : QWidget(parent)
{
    auto layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 6, 0, 0);
    auto label = new VeltrumLabel(tr(text), VeltrumTextRole::caption);
    label->setWordWrap(true);
    layout->addWidget(label);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}
