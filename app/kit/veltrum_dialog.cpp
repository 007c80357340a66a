/*
 * Shows a modal alert and hands the chosen button back to a waiting coroutine.
 * showVeltrumDialogChoice puts an AlertPanel into an overlay and suspends on the overlay's result.
 * Each button pops the route with its own index, which resumes the coroutine and becomes its
 * return value. The panel has a fixed width and works out its height once, when it is built.
 */
#include "kit/veltrum_dialog.h"

#include "kit/veltrum_button.h"
#include "kit/veltrum_label.h"
#include "kit/veltrum_layout.h"
#include "kit/veltrum_overlay.h"
#include "kit/veltrum_theme.h"

#include <QBoxLayout>
#include <QPainter>

using namespace VeltrumLayout;

namespace {
constexpr int kWidth = 320;
constexpr qreal kRadius = 12;

//   ┌ bar, 1 px separator, radius 12, 320 px ┐
//   │ 20 title (headline)                  20 │ 20 px above
//   │    message (body), 8 px below title      │
//   │               [action] 8 [action]    20 │ 16 px above, 16 below
//   └──────────────────────────────────────────┘
class AlertPanel : public QWidget {
public:
    AlertPanel(const QString& title, const QString& message, const QList<VeltrumDialogChoice>& choices)
    {
        setFixedWidth(kWidth);
        auto titleLabel = new VeltrumLabel(title, VeltrumTextRole::headline);
        titleLabel->setWordWrap(true);
        auto messageLabel = new VeltrumLabel(message, VeltrumTextRole::body);
        messageLabel->setWordWrap(true);
        // Wrapped text needs its height worked out for a known width: 320 less the 20 px margins
        // on both sides, which is 280. Change the 40 together with the column's side margins.
        titleLabel->setMinimumHeight(titleLabel->heightForWidth(kWidth - 40));
        messageLabel->setMinimumHeight(messageLabel->heightForWidth(kWidth - 40));
        // The leading stretch pushes the buttons to the right edge.
        QBoxLayout* actions = Row{Spacing{8}, Stretch{}}.layout();
        for (int i = 0; i < choices.size(); ++i) {
            const VeltrumDialogChoice& choice = choices[i];
            auto button = new VeltrumButton(
                choice.label, [this, i] { popVeltrumRoute(this, i); },
                choice.isDestructive ? VeltrumButtonKind::destructive : VeltrumButtonKind::plain);
            button->setEmphasised(choice.isDefault);
            button->setObjectName(QStringLiteral("dialog-action-%1").arg(i));
            actions->addWidget(button);
        }
        Column{Margins{20, 20, 20, 16}, Spacing{8}, titleLabel, messageLabel, Space{8}, actions}.attachTo(this);
        // Has to follow attachTo, since heightForWidth asks the panel's layout, which does not
        // exist before that.
        setFixedHeight(heightForWidth(kWidth));
    }

    int heightForWidth(int w) const override { return layout()->totalHeightForWidth(w); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const VeltrumPalette& p = VeltrumTheme::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(p.separator, 1));
        painter.setBrush(p.bar);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    }
};
}  // namespace

// Title, message and choices are taken by value, so the coroutine holds its own copies and does
// not depend on the caller's temporaries.
QCoro::Task<std::optional<int>> showVeltrumDialogChoice(QWidget* context, QString title, QString message,
                                                        QList<VeltrumDialogChoice> choices)
{
    const bool dark = VeltrumTheme::of(context).dark;
    VeltrumOverlay::Options options;
    // Black at about 48 % over a dark theme and 20 % over a light one.
    options.barrier = QColor(0, 0, 0, dark ? 0x7A : 0x33);
    options.barrierDismisses = false;
    options.escapeDismisses = false;
    options.transitionMs = 250;
    // fromRgba keeps the alpha byte, here about 25 %; building a QColor directly from the number
    // would make it opaque.
    options.shadow = QColor::fromRgba(0x40000000);
    options.shadowOffsetY = 8;
    options.shadowBlur = 24;
    options.panelRadius = kRadius;
    auto overlay = new VeltrumOverlay(context, options, new AlertPanel(title, message, choices));
    const std::optional<QVariant> chosen = co_await overlay->result();
    // No value means the overlay ended without a button being chosen, which callers must tell
    // apart from index 0.
    if (!chosen)
        co_return std::nullopt;
    co_return chosen->toInt();
}
