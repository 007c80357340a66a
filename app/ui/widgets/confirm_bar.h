#pragma once

#include <functional>

#include <QWidget>

class VeltrumBanner;
class VeltrumButton;

// An inline question in place of a modal dialog: the text in a banner (danger tone when
// the action destroys something, else warning) with "Cancel" and the action at its end.
// While busy the action shows its spinner and "Cancel" is disabled, so a running action
// cannot be walked away from.
class ConfirmBar : public QWidget {
    Q_OBJECT
public:
    ConfirmBar(const QString& text, const QString& actionLabel, std::function<void()> onConfirm,
               std::function<void()> onCancel, bool destructive = false, bool busy = false, QWidget* parent = nullptr);

    void setText(const QString& text);
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

    VeltrumBanner* banner() const { return m_banner; }
    VeltrumButton* cancelButton() const { return m_cancel; }
    VeltrumButton* actionButton() const { return m_action; }

private:
    VeltrumBanner* m_banner;
    VeltrumButton* m_cancel;
    VeltrumButton* m_action;
    std::function<void()> m_onCancel;
    bool m_busy = false;
};
