#include "kit/veltrum_empty.h"

#include "kit/veltrum_label.h"
#include "kit/veltrum_spinner.h"

#include <QVBoxLayout>

VeltrumEmpty::VeltrumEmpty(const QString& message, bool loading, QWidget* parent)
    : QWidget(parent), m_spinner(new VeltrumSpinner(10)), m_message(new VeltrumLabel(message, VeltrumTextRole::secondary)) {
  auto column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addStretch(1);
  column->addWidget(m_spinner, 0, Qt::AlignHCenter);
  m_message->setAlignment(Qt::AlignCenter);
  m_message->setWordWrap(true);
  column->addWidget(m_message);
  column->addStretch(1);
  setLoading(loading);
}

void VeltrumEmpty::setMessage(const QString& message) { m_message->setText(message); }

void VeltrumEmpty::setLoading(bool loading) { m_spinner->setVisible(loading); }

bool VeltrumEmpty::isLoading() const { return !m_spinner->isHidden(); }
