/*
 * Supplies a blinking text cursor for editors that paint their own, and the style that hides Qt's.
 * The caret filters its editor's events: gaining focus starts the blink and losing it stops it.
 * Each timer tick flips a flag and repaints the editor, whose paint code is expected to call
 * paint.
 */
#include "kit/veltrum_caret.h"

#include "kit/veltrum_theme.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleHints>
#include <QTimer>
#include <QWidget>

namespace {
class EditStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_TextCursorWidth)
            return 0;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* ret) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return 0x2022;
        if (hint == SH_LineEdit_PasswordMaskDelay)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }
};
}  // namespace

QStyle* veltrumEditStyle()
{
    // One style shared by all callers. The application owns it, and the QPointer turns null when
    // it is deleted, so a later call builds a new one instead of returning a dangling pointer.
    static QPointer<QStyle> style;
    if (!style) {
        style = new EditStyle;
        style->setParent(qApp);
    }
    return style;
}

VeltrumCaret::VeltrumCaret(QWidget* editor)
    : QObject(editor)
    , m_editor(editor)
    , m_blink(new QTimer(this))
{
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    // The flash time covers a whole on-and-off cycle, so 1000 ms gives a flip every 500 ms.
    m_blink->setInterval(flash > 0 ? flash / 2 : 500);
    connect(m_blink, &QTimer::timeout, this, [this] {
        m_visible = !m_visible;
        m_editor->update();
    });
    editor->installEventFilter(this);
}

void VeltrumCaret::restart()
{
    m_visible = true;
    // A flash time of zero means no blinking: the timer stays off and the cursor remains steadily
    // visible. Starting a running timer begins its interval again, so the cursor stays lit while
    // typing.
    if (m_editor->hasFocus() && QGuiApplication::styleHints()->cursorFlashTime() > 0)
        m_blink->start();
    m_editor->update();
}

void VeltrumCaret::paint(QPainter& painter, qreal x, qreal top, qreal bottom) const
{
    if (!m_editor->hasFocus() || !m_visible)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(VeltrumTheme::of(m_editor).accent);
    painter.drawRoundedRect(QRectF(x - 1, top, 2, bottom - top), 2, 2);
    painter.restore();
}

bool VeltrumCaret::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editor) {
        if (event->type() == QEvent::FocusIn)
            restart();
        if (event->type() == QEvent::FocusOut) {
            m_blink->stop();
            m_editor->update();
        }
    }
    // Only observes; the editor still handles its own focus events.
    return false;
}
