#pragma once

#include <QWidget>
#include <functional>

class VeltrumButton;
class VeltrumLabel;
class VeltrumSpinner;

// A message centred in the space it is given, with a spinner above it while loading and,
// when given one, an action under it (a failed first load offers "Try again").
class VeltrumEmpty : public QWidget {
    Q_OBJECT
public:
    explicit VeltrumEmpty(const QString& message, bool loading = false, QWidget* parent = nullptr);

    void setMessage(const QString& message);
    void setLoading(bool loading);
    bool isLoading() const;
    // An empty handler hides the action.
    void setAction(const QString& label, std::function<void()> onPressed);
    VeltrumButton* actionButton() const { return m_action; }
    QString message() const;

private:
    VeltrumSpinner* m_spinner;
    VeltrumLabel* m_message;
    VeltrumButton* m_action;
};
