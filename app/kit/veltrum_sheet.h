#pragma once

#include <QList>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class QScrollArea;
class VeltrumLabel;

// The panel of a sheet: title and subtitle, a body that scrolls when the window is too
// short for it, and a row of actions at the right (none when the list is empty).
class VeltrumSheet : public QWidget {
    Q_OBJECT
public:
    VeltrumSheet(const QString& title, const QString& subtitle, QWidget* body, QList<QWidget*> actions, int width,
                 QWidget* parent = nullptr);

    // The height the sheet wants for its content; the overlay caps it at window − 80.
    int naturalHeight() const;
    QScrollArea* bodyArea() const { return m_scroll; }
    QWidget* actionRow() const { return m_actions; }
    // Asked before a click beside the sheet or Escape closes it; see VeltrumOverlay.
    void setDismissGuard(std::function<QCoro::Task<bool>()> guard) { m_dismissGuard = std::move(guard); }
    const std::function<QCoro::Task<bool>()>& dismissGuard() const { return m_dismissGuard; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_header;
    QScrollArea* m_scroll;
    QWidget* m_body;
    QWidget* m_actions = nullptr;
    std::function<QCoro::Task<bool>()> m_dismissGuard;
};

// Shows the sheet `builder` makes, centred in `context`'s window over a dimming barrier.
// Completes when the sheet closes: by its own buttons (popVeltrumRoute), a barrier click
// or Escape.
QCoro::Task<> showVeltrumSheet(QWidget* context, std::function<VeltrumSheet*()> builder);
