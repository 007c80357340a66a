/*
 * Runs modal surfaces as child widgets that cover their window, from the opening transition to the
 * result an awaiting coroutine receives. The constructor places and shows the panel, then plays
 * the transition forwards; close plays it backwards from wherever it stands and ends in finish.
 * Barrier clicks and Escape go through dismiss, which may first ask a guard, while popVeltrumRoute
 * closes directly. The result object is shared with its awaiters, so it outlives the overlay.
 */
#include "kit/veltrum_overlay.h"

#include <QApplication>
#include <QGraphicsEffect>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <cmath>

namespace {

// Fades and scales the panel about its centre while a transition runs.
class FadeScaleEffect : public QGraphicsEffect {
public:
    FadeScaleEffect(bool scales, QObject* parent)
        : QGraphicsEffect(parent)
        , m_scales(scales)
    {
    }
    void setProgress(qreal p)
    {
        m_progress = p;
        update();
    }

protected:
    void draw(QPainter* painter) override
    {
        QPoint offset;
        // NoPad is enough because the panel is never drawn larger than its source; offset says
        // where the pixmap belongs.
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        painter->save();
        painter->setOpacity(m_progress);
        if (m_scales) {
            // Progress 0 draws at 0.97 of full size, 0.5 at 0.985 and 1 at exactly full size.
            const qreal s = 0.97 + 0.03 * m_progress;
            const QPointF centre = QRectF(offset, pixmap.deviceIndependentSize()).center();
            // Moving the origin to the centre and back keeps the centre fixed while the panel
            // scales.
            painter->translate(centre);
            painter->scale(s, s);
            painter->translate(-centre);
            painter->setRenderHint(QPainter::SmoothPixmapTransform);
        }
        painter->drawPixmap(offset, pixmap);
        painter->restore();
    }

private:
    bool m_scales;
    qreal m_progress = 0;
};

// A soft shadow: the panel's rounded shape in `colour`, blurred by three box passes (close
// to a Gaussian of the same blur radius).
QImage shadowImage(QSize panel, qreal radius, qreal blur, QColor colour)
{
    // Room for the blur to spread on each side: a 300 x 200 panel with blur 24 gives a 348 x 248
    // image. paintEvent computes the same margin to position it.
    const int margin = int(std::ceil(blur));
    QImage image(panel + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the passes write to the pixels directly.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawRoundedRect(QRectF(margin, margin, panel.width(), panel.height()), radius, radius);
    }
    // The blur sigma of a shadow is about 0.58 of its blur radius; three box passes of width
    // w give sigma ≈ w / 2.
    const int box = std::max(1, int(std::round(blur * 0.58)));
    const int w = image.width(), h = image.height();
    // Holds one row or column, four channels per pixel. The pass overwrites pixels whose old
    // values the window still has to subtract, so it reads from this copy.
    std::vector<int> line(std::max(w, h) * 4);
    auto pass = [&](bool horizontal) {
        const int n = horizontal ? w : h, m = horizontal ? h : w;
        for (int j = 0; j < m; ++j) {
            auto px = [&](int i) -> QRgb& {
                return reinterpret_cast<QRgb*>(image.scanLine(horizontal ? j : i))[horizontal ? i : j];
            };
            for (int i = 0; i < n; ++i) {
                const QRgb c = px(i);
                line[4 * i] = qAlpha(c), line[4 * i + 1] = qRed(c), line[4 * i + 2] = qGreen(c),
                         line[4 * i + 3] = qBlue(c);
            }
            int sum[4] = {0, 0, 0, 0};
            const int half = box / 2;
            // The sums cover pixels i - half to i + half: each step adds the one entering and
            // drops the one leaving. Starting at -half fills the window before the first pixel is
            // written.
            for (int i = -half; i < n + half; ++i) {
                const int in = i + half, out = i - half - 1;
                for (int c = 0; c < 4; ++c) {
                    if (in < n && in >= 0)
                        sum[c] += line[4 * in + c];
                    if (out >= 0 && out < n)
                        sum[c] -= line[4 * out + c];
                }
                if (i >= 0 && i < n) {
                    // The window is always odd: blur 10 gives box 6, half 3 and span 7. Dividing
                    // by the full span at the borders too counts pixels outside the image as
                    // transparent. The channels are premultiplied, so plain averages do not tint
                    // the edges.
                    const int span = 2 * half + 1;
                    px(i) = qRgba(sum[1] / span, sum[2] / span, sum[3] / span, sum[0] / span);
                }
            }
        }
    };
    for (int k = 0; k < 3; ++k) {
        pass(true);
        pass(false);
    }
    return image;
}

}  // namespace

VeltrumOverlayTracker* VeltrumOverlayTracker::instance()
{
    static VeltrumOverlayTracker tracker;
    return &tracker;
}

// Only the first call counts. After a normal close, the destructor's empty completion is therefore
// ignored and the chosen value stays.
void VeltrumRouteResult::complete(std::optional<QVariant> value)
{
    if (m_done)
        return;
    m_done = true;
    m_value = std::move(value);
    // Without an application (it is being torn down) nothing would run the resumption.
    if (std::coroutine_handle<> waiter = std::exchange(m_waiter, {}); waiter && qApp) {
        // The queued call resumes the coroutine from the event loop, not in the middle of finish
        // or the destructor.
        QMetaObject::invokeMethod(
            qApp, [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }
}

VeltrumOverlay::VeltrumOverlay(QWidget* context, Options options, QWidget* panel)
    : QWidget(context->window())
    , m_options(std::move(options))
    , m_panel(panel)
{
    QWidget* window = parentWidget();
    setAccessibleName(m_options.barrierLabel);
    setGeometry(window->rect());
    setFocusPolicy(Qt::StrongFocus);
    // Lets eventFilter follow the window's resizes.
    window->installEventFilter(this);
    // Has to be read before the panel takes the focus below, or close would have nothing useful to
    // return to.
    m_previousFocus = QApplication::focusWidget();
    panel->setParent(this);
    // During this constructor the virtual call inside placePanel reaches this class's
    // panelGeometry, so a subclass's own placement takes effect only at a later placePanel.
    placePanel();
    show();
    raise();
    panel->show();
    // The surface takes focus at once; a field inside may take it from there.
    panel->setFocusPolicy(panel->focusPolicy() == Qt::NoFocus ? Qt::StrongFocus : panel->focusPolicy());
    if (!panel->isAncestorOf(QApplication::focusWidget()))
        panel->setFocus(Qt::PopupFocusReason);

    // Without a transition m_progress keeps its initial 1, so the surface appears complete at once
    // and close goes straight to finish.
    if (m_options.transitionMs > 0) {
        auto effect = new FadeScaleEffect(m_options.scales, panel);
        panel->setGraphicsEffect(effect);
        m_animation = new QVariantAnimation(this);
        m_animation->setDuration(m_options.transitionMs);
        m_animation->setStartValue(0.0);
        m_animation->setEndValue(1.0);
        connect(m_animation, &QVariantAnimation::valueChanged, this, [this, effect](const QVariant& v) {
            setProgress(v.toReal());
            effect->setProgress(v.toReal());
        });
        connect(m_animation, &QVariantAnimation::finished, this, [this] {
            if (m_closing) {
                finish();
            } else {
                m_panel->setGraphicsEffect(nullptr);  // crisp again once it stands still
            }
        });
        // Both start at 0 before the first frame; otherwise the barrier would be painted once at
        // full strength.
        setProgress(0);
        effect->setProgress(0);
        m_animation->start();
    }
    emit VeltrumOverlayTracker::instance()->changed();
}

VeltrumOverlay::~VeltrumOverlay()
{
    // A window that closes with the surface open still completes the awaiting coroutine.
    m_result->complete(std::nullopt);
}

// Starts at the widget itself and walks up, so with nested surfaces the innermost one is found.
// Returns null when there is none.
VeltrumOverlay* VeltrumOverlay::enclosing(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto overlay = qobject_cast<VeltrumOverlay*>(w))
            return overlay;
    }
    return nullptr;
}

QList<VeltrumOverlay*> VeltrumOverlay::openIn(QWidget* window)
{
    QList<VeltrumOverlay*> out;
    // Children are kept in stacking order, and raise moves an overlay to the end. One that is
    // still fading out is a child too, but no longer counts as open.
    for (QObject* child : window->children()) {
        if (auto overlay = qobject_cast<VeltrumOverlay*>(child); overlay && !overlay->isClosing())
            out << overlay;
    }
    return out;
}

void VeltrumOverlay::close(std::optional<QVariant> value)
{
    if (m_closing)
        return;
    // Set before the tracker signal, so a listener that calls openIn no longer sees this surface.
    m_closing = true;
    m_value = std::move(value);
    emit VeltrumOverlayTracker::instance()->changed();
    // Clicks reach the window beneath while the surface fades out.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // A QPointer, so it is null if that widget has been destroyed in the meantime.
    if (m_previousFocus) {
        m_previousFocus->setFocus(Qt::PopupFocusReason);
    } else {
        clearFocus();
    }
    if (m_animation) {
        // A fresh effect is needed: the opening one was removed when the panel came to rest, or is
        // deleted by setGraphicsEffect if the opening is still running.
        auto effect = new FadeScaleEffect(m_options.scales, m_panel);
        m_panel->setGraphicsEffect(effect);
        // The opening handlers hold a pointer to the old effect, so they must go before the
        // animation emits again.
        m_animation->disconnect(this);
        connect(m_animation, &QVariantAnimation::valueChanged, this, [this, effect](const QVariant& v) {
            setProgress(v.toReal());
            effect->setProgress(v.toReal());
        });
        connect(m_animation, &QVariantAnimation::finished, this, &VeltrumOverlay::finish);
        m_animation->stop();
        // Closing halfway through a 200 ms opening runs from 0.5 down to 0 in 100 ms, at the same
        // speed and without a jump.
        m_animation->setStartValue(m_progress);
        m_animation->setEndValue(0.0);
        m_animation->setDuration(int(m_options.transitionMs * m_progress));
        m_animation->start();
    } else {
        finish();
    }
}

void VeltrumOverlay::finish()
{
    hide();
    m_result->complete(m_value);
    // Deferred because this can run inside a signal of m_animation, which is a child of the
    // overlay and would be destroyed with it.
    deleteLater();
}

void VeltrumOverlay::setProgress(qreal progress)
{
    m_progress = progress;
    update();
}

// A 300 x 200 panel in an 800 x 600 window lands at (250, 200). The panel keeps its size; an
// override may change that as well.
QRect VeltrumOverlay::panelGeometry(QSize window) const
{
    const QSize size = m_panel->size();
    return QRect(QPoint((window.width() - size.width()) / 2, (window.height() - size.height()) / 2), size);
}

void VeltrumOverlay::placePanel()
{
    m_panel->setGeometry(panelGeometry(size()));
}

void VeltrumOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_options.barrier.alpha() > 0) {
        QColor barrier = m_options.barrier;
        // Scales the barrier's own alpha: 0.4 at progress 0.5 paints at 0.2.
        barrier.setAlphaF(float(barrier.alphaF() * m_progress));
        painter.fillRect(rect(), barrier);
    }
    if (m_options.shadow.isValid() && m_panel->isVisible()) {
        // The blur is costly, so it is redone only when the panel's size changes; the fade uses
        // the painter's opacity on the cached image.
        if (m_shadowFor != m_panel->size()) {
            m_shadowFor = m_panel->size();
            m_shadowCache = shadowImage(m_shadowFor, m_options.panelRadius, m_options.shadowBlur, m_options.shadow);
        }
        const int margin = int(std::ceil(m_options.shadowBlur));
        painter.setOpacity(m_progress);
        // Undoes the image's margin: with blur 24 and offset 8 the image starts 24 px left of the
        // panel and 16 px above it.
        painter.drawImage(m_panel->geometry().topLeft() + QPoint(-margin, m_options.shadowOffsetY - margin),
                          m_shadowCache);
    }
}

void VeltrumOverlay::mousePressEvent(QMouseEvent* event)
{
    // Only presses outside the panel reach the overlay itself.
    event->accept();
    if (m_options.barrierDismisses)
        dismiss();
}

// While a guard is still being asked, further clicks or Escapes are ignored, so it is never asked
// twice at once.
void VeltrumOverlay::dismiss()
{
    if (!m_dismissGuard) {
        close();
    } else if (!m_guarding && !m_closing) {
        dismissWhenGuardAgrees();
    }
}

QCoro::Task<> VeltrumOverlay::dismissWhenGuardAgrees()
{
    // The overlay may be destroyed while the guard is pending. After the co_await no member may be
    // touched until self has been checked.
    QPointer<VeltrumOverlay> self(this);
    m_guarding = true;
    QCoro::Task<bool> asking = m_dismissGuard();
    const bool agreed = co_await std::move(asking);
    if (!self)
        co_return;
    m_guarding = false;
    if (agreed)
        close();
}

void VeltrumOverlay::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        if (m_options.escapeDismisses)
            dismiss();
        // Escape is swallowed even where it does not dismiss, so it never reaches the window.
        event->accept();
        return;
    }
    // Keys stay inside the surface: nothing beneath it reacts while it is open.
    event->accept();
}

bool VeltrumOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        placePanel();
    }
    // The filter only observes; the window still handles its own resize.
    return false;
}

bool VeltrumOverlay::focusNextPrevChild(bool next)
{
    // Tab cycles through the surface's own fields only.
    QList<QWidget*> chain;
    // The focus chain is a ring through the whole window, so the walk ends when it returns to this
    // overlay and keeps only enabled, visible Tab stops inside it.
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            chain << w;
    }
    // Returning true with nothing to focus still stops Tab from leaving the surface.
    if (chain.isEmpty())
        return true;
    const int current = chain.indexOf(QApplication::focusWidget());
    const int n = int(chain.size());
    // Adding n - 1 steps back without going negative: of three fields, Backtab from 0 gives (0 +
    // 2) % 3 = 2. If none has the focus, Tab starts at the first and Backtab at the last.
    const int target = current < 0 ? (next ? 0 : n - 1) : (current + (next ? 1 : n - 1)) % n;
    chain[target]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

// Calls close directly, so a dismiss guard is not asked. Does nothing when `inside` is in no
// overlay.
void popVeltrumRoute(QWidget* inside, std::optional<QVariant> value)
{
    if (VeltrumOverlay* overlay = VeltrumOverlay::enclosing(inside))
        overlay->close(std::move(value));
}
