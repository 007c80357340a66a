/*
 * Fills a fixed-width, centred column with the explanation and the choices for a version that may
 * no longer be used, and paints a plain backdrop behind it. The constructor leaves the column
 * empty; refresh tears the content down and rebuilds it from the updater's decision, phase, error
 * and location problem, so it has to run after each change of these. While the updater is idle the
 * column ends in buttons, otherwise in a progress line. The buttons call into the updater, and
 * UpdateHost answers its change signal by calling refresh again.
 */
#include "ui/update/update_blocker.h"

#include <QLayout>
#include <QPainter>

#include "kit/veltrum_layout.h"
#include "ui/update/update_texts.h"
#include "update/updater.h"

namespace {
constexpr int kColumnWidth = 460;
}  // namespace

using namespace VeltrumLayout;

// m_content is constructed from m_column, so the class has to declare m_column first.
UpdateBlocker::UpdateBlocker(Updater* updater, QWidget* parent)
    : QWidget(parent)
    , m_updater(updater)
    , m_column(new QWidget(this))
    , m_content(m_column, Column{}.attachTo(m_column))
{
    m_column->setFixedWidth(kColumnWidth);
    // 9 px margins: what the style gives a widget's own layout.
    Column{Margins{9}, Stretch{}, Align{m_column, Qt::AlignHCenter}, Stretch{}}.attachTo(this);
    setAccessibleName(tr("Update required"));
}

void UpdateBlocker::refresh()
{
    // Cleared before the updater is checked, so an updater that has gone leaves an empty column,
    // not stale text and buttons.
    m_content.clear();
    if (!m_updater)
        return;
    Updater* updater = m_updater;
    const UpdatePalette& p = UpdatePalette::current();
    const AppIdentity& identity = updater->identity();
    const UpdateDecision& decision = updater->decision();

    m_content.text(tr("Update required"), 0, 22, QFont::DemiBold, p.text);
    m_content.text(tr("%1 %2 can no longer be used.").arg(identity.name, identity.label()), 8, 14, QFont::Normal,
                   p.text);
    m_content.text(decision.reason, 8, 14, QFont::Normal, p.secondary);
    if (decision.release && !decision.release->notes.isEmpty()) {
        m_content.text(QStringLiteral("%1 %2").arg(identity.name, decision.release->version), 12, 13, QFont::DemiBold,
                       p.text);
        m_content.notes(decision.release->notes, 4, 140, p);
    }
    if (!decision.release && updater->phase() == UpdatePhase::idle) {
        m_content.text(updater->error() ? tr("The new version is not available from the update store yet.")
                                        : tr("Looking for the new version…"),
                       12, 13, QFont::Normal, p.secondary);
    }
    const std::optional<QString> location = updater->locationProblem();
    if (location)
        m_content.text(*location, 12, 13, QFont::Normal, p.danger);
    if (updater->error())
        m_content.text(*updater->error(), 12, 13, QFont::Normal, p.danger);

    if (updater->phase() == UpdatePhase::idle) {
        // The buttons can outlive the updater, so each action holds a guarded pointer and does
        // nothing once it is null.
        QPointer<Updater> target(updater);
        // Without a release the row is a disabled "Update now", then "Try again" and "Quit"; with
        // a release and no location problem it is an enabled "Update now" and "Quit". A location
        // problem disables "Update now", because a spec without an action makes a disabled button.
        QList<UpdateColumn::ButtonSpec> buttons;
        buttons.append({tr("Update now"), true,
                        decision.release && !location ? std::function<void()>([target] {
                            if (target)
                                target->installNow();
                        })
                                                      : std::function<void()>()});
        if (!decision.release)
            buttons.append({tr("Try again"), false, [target] {
                                if (target)
                                    target->checkNow();
                            }});
        buttons.append({tr("Quit"), false, [target] {
                            if (target)
                                target->quit();
                        }});
        m_content.buttons(buttons, 18, false);
    } else {
        m_content.text(updateProgressText(updater->phase(), updater->progress()), 18, 13, QFont::Normal, p.secondary);
    }
    // Comes after the buttons are made, since it looks for the remembered label among the new
    // ones.
    m_content.restoreFocus();
    // Wrapped texts need their height for the column's width; the centring layout would
    // otherwise squeeze them to their one-line size.
    m_column->setFixedHeight(m_column->layout()->totalHeightForWidth(kColumnWidth));
}

void UpdateBlocker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), UpdatePalette::current().backdrop);
}
