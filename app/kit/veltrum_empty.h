#pragma once

#include <QWidget>

class VeltrumLabel;
class VeltrumSpinner;

// A message centred in the space it is given, with a spinner above it while loading.
class VeltrumEmpty : public QWidget {
  Q_OBJECT
 public:
  explicit VeltrumEmpty(const QString& message, bool loading = false, QWidget* parent = nullptr);

  void setMessage(const QString& message);
  void setLoading(bool loading);
  bool isLoading() const;

 private:
  VeltrumSpinner* m_spinner;
  VeltrumLabel* m_message;
};
