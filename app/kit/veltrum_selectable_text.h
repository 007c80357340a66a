#pragma once

#include "kit/veltrum_label.h"

#include <QLabel>

// Read-only text the user can select and copy: no border, no padding, wrapping lines.
// Setting a different text replaces what is shown, selection or not.
class VeltrumSelectableText : public QLabel {
    Q_OBJECT
public:
    explicit VeltrumSelectableText(const QString& text = {}, VeltrumTextRole role = VeltrumTextRole::body,
                                   QWidget* parent = nullptr);
    void setRole(VeltrumTextRole role);

private:
    void refresh();
    VeltrumTextRole m_role;
};
