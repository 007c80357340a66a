#pragma once

#include <QColor>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QVariantAnimation;

// Tells whoever acts on a window's content (the menu bar) that a modal surface opened or
// closed somewhere, so that it can stand down while one is open.
class VeltrumOverlayTracker : public QObject {
    Q_OBJECT
public:
    static VeltrumOverlayTracker* instance();

signals:
    void changed();
};

// How a modal surface completes: the value it closed with (none when dismissed), handed to
// the awaiting coroutine through a queued call on the application object, so the
// coroutine resumes even if the window that showed the surface is already gone.
class VeltrumRouteResult {
public:
    void complete(std::optional<QVariant> value);
    bool done() const { return m_done; }

    struct Awaiter {
        std::shared_ptr<VeltrumRouteResult> result{};
        bool await_ready() const noexcept { return result->m_done; }
        void await_suspend(std::coroutine_handle<> waiter) { result->m_waiter = waiter; }
        std::optional<QVariant> await_resume() const { return result->m_value; }
    };

private:
    bool m_done = false;
    std::optional<QVariant> m_value;
    std::coroutine_handle<> m_waiter;
};

// A modal surface inside a window: it covers the window with a barrier, holds one panel,
// keeps keyboard focus (and Tab) inside itself while open, and closes on a barrier click
// or Escape when its kind allows. Closing runs the transition backwards, gives focus back
// to where it was, completes the result and deletes the overlay.
class VeltrumOverlay : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QColor barrier{};  // painted over the window at full progress
        QString barrierLabel{};  // what a screen reader calls the barrier
        bool barrierDismisses = true;
        bool escapeDismisses = true;
        int transitionMs = 0;
        bool scales = false;  // grow from 0.97 while fading in
        QColor shadow{};  // none when invalid
        int shadowOffsetY = 0;
        qreal shadowBlur = 0;
        qreal panelRadius = 0;
    };

    // Opens over `context`'s window. The overlay owns `panel`.
    VeltrumOverlay(QWidget* context, Options options, QWidget* panel);
    ~VeltrumOverlay() override;

    VeltrumRouteResult::Awaiter result() const { return {m_result}; }
    void close(std::optional<QVariant> value = std::nullopt);
    // Asked before a barrier click or Escape closes the surface (never before its own
    // buttons do): the surface closes only when the guard completes with true. A sheet with
    // unsaved edits asks the person here.
    void setDismissGuard(std::function<QCoro::Task<bool>()> guard) { m_dismissGuard = std::move(guard); }
    bool isClosing() const { return m_closing; }
    QWidget* panel() const { return m_panel; }

    // The overlay that contains `widget`, if any: what a sheet's own buttons close.
    static VeltrumOverlay* enclosing(QWidget* widget);
    // The overlays open in `window`, bottom to top.
    static QList<VeltrumOverlay*> openIn(QWidget* window);

protected:
    // Where the panel goes in a window of this size; centred unless a surface says otherwise.
    virtual QRect panelGeometry(QSize window) const;
    void placePanel();

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void setProgress(qreal progress);
    void finish();
    void dismiss();
    QCoro::Task<> dismissWhenGuardAgrees();

    Options m_options;
    QWidget* m_panel;
    QPointer<QWidget> m_previousFocus;
    std::shared_ptr<VeltrumRouteResult> m_result = std::make_shared<VeltrumRouteResult>();
    QVariantAnimation* m_animation = nullptr;
    qreal m_progress = 1;
    bool m_closing = false;
    std::optional<QVariant> m_value;
    QImage m_shadowCache;
    QSize m_shadowFor;
    std::function<QCoro::Task<bool>()> m_dismissGuard;
    bool m_guarding = false;
};

// Closes the surface that contains `inside` (a sheet's Cancel or Save button), the way a
// barrier click would.
void popVeltrumRoute(QWidget* inside, std::optional<QVariant> value = std::nullopt);
