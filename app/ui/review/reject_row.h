#pragma once

#include <functional>

#include <QWidget>

class VeltrumButton;
class VeltrumTextField;

// The reason for a rejection, asked for inline: a text field, "Cancel" and a destructive
// "Reject" that only a reason with more than blanks enables; Return in the field rejects
// too. While busy the row cannot be walked away from nor the rejection sent twice.
// Its parts carry object names: reason, cancelReject and submitReject.
class RejectRow : public QWidget {
    Q_OBJECT
public:
    // The source text; the row shows it through tr().
    static constexpr const char* placeholder = QT_TR_NOOP("Why? The reason is kept in the audit (required)");

    RejectRow(std::function<void(QString reason)> onReject, std::function<void()> onCancel, QWidget* parent = nullptr);

    // The reason without surrounding blanks.
    QString reason() const;
    void clear();
    void focusReason();
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

private:
    void submit();
    void refresh();

    std::function<void(QString)> m_onReject;
    std::function<void()> m_onCancel;
    VeltrumTextField* m_field;
    VeltrumButton* m_cancel;
    VeltrumButton* m_reject;
    bool m_busy = false;
};
