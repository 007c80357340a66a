/*
 * Builds a scrolling pane for one revision from two sources that refresh separately.
 * refreshHeader() fills the labels and check rows from the revision held here and runs again when
 * setRevision() brings a different record. refreshDiff() runs on each change of the store and
 * shows the loading row, the error banner or, once, the diff, which showDiff() turns into lines
 * for the three sections. The store is asked for the diff from a zero timer, and the answer comes
 * back through its changed signal.
 */
#include "ui/review/diff_view.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QTimer>

#include "kit/veltrum_banner.h"
#include "kit/veltrum_icon.h"
#include "kit/veltrum_label.h"
#include "kit/veltrum_layout.h"
#include "kit/veltrum_spinner.h"
#include "kit/veltrum_theme.h"
#include "state/review_store.h"
#include "ui/detached_task.h"
#include "ui/review/diff_section.h"
#include "ui/review/review_texts.h"
#include "ui/widgets/form_heading.h"
#include "util/int64.h"
#include "util/labels.h"
#include "util/manila.h"
#include "util/std_string.h"

namespace {
// Turns an event into a display line. The time stays empty unless both start and end are present;
// the end shows only its clock, since the date already stands before the start.
ProgrammeLine lineOf(const epg::Event& event, const QString& sign, QString description = {})
{
    ProgrammeLine line;
    line.sign = sign;
    const auto start = int64::instant(event.start());
    const auto end = int64::instant(event.end());
    if (start && end)
        line.time = manila::fmtDateTime(*start) + QStringLiteral(" - ") + manila::fmtClock(*end);
    line.title = labels::eventTitle(event.title());
    line.description = std::move(description);
    return line;
}

QColor checkColour(bool passed, const VeltrumPalette& palette)
{
    return passed ? palette.success : palette.danger;
}
}  // namespace

using namespace VeltrumLayout;

//   16 ┌──────────────────────────────────────────┐ 16
//      │ Channel name (title)                     │
//      │ Revision 5, from the feed, … (caption)   │
//      │ 12 programmes: 3 added, …  (body)        │
//      │ Checks                                   │
//      │ ✓ check title / ⚠ problem + detail       │
//      │ Note: reason (caption)                   │
//      │ spinner "Loading the diff…" / banner     │
//      │ Added [3]     lines…                     │
//      │ Changed [1]   lines…                     │
//      │ Removed [0]   (left out)                 │
//      └──────────────────────────────────────────┘
DiffView::DiffView(epg::Revision revision, QString channelName, ReviewStore* store, QWidget* parent)
    : QScrollArea(parent)
    , m_revision(std::move(revision))
    , m_channelName(std::move(channelName))
    , m_store(store)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    m_title = new VeltrumLabel(QString(), VeltrumTextRole::title);
    m_title->setObjectName(u"title"_qs);
    m_title->setWordWrap(true);
    m_caption = new VeltrumLabel(QString(), VeltrumTextRole::caption);
    m_caption->setObjectName(u"caption"_qs);
    m_caption->setWordWrap(true);
    m_summary = new VeltrumLabel;
    m_summary->setObjectName(u"summary"_qs);
    m_summary->setWordWrap(true);

    m_checks = new QWidget;
    m_checks->setObjectName(u"checks"_qs);
    m_checkRows = Column{Spacing{4}}.attachTo(m_checks);

    m_note = new VeltrumLabel(QString(), VeltrumTextRole::caption);
    m_note->setObjectName(u"note"_qs);
    m_note->setWordWrap(true);

    // Spinner and text share one widget, so refreshDiff() shows or hides them with a single call.
    m_loading =
        Row{
            Margins{0, 8, 0, 0},
            Spacing{8},
            new VeltrumSpinner(7),
            Grow{new VeltrumLabel(tr("Loading the diff…"), VeltrumTextRole::secondary)},
        }
            .widget();
    m_loading->setObjectName(u"loading"_qs);
    m_error = new VeltrumBanner(QString(), VeltrumTone::danger);
    m_error->setObjectName(u"diffError"_qs);

    m_added = new DiffSection(tr("Added"), [](const VeltrumPalette& p) { return p.success; });
    m_changed = new DiffSection(tr("Changed"), [](const VeltrumPalette& p) { return p.warning; });
    m_removed = new DiffSection(tr("Removed"), [](const VeltrumPalette& p) { return p.danger; });
    // The sections start hidden and stay so until showDiff() has counted their lines; otherwise
    // empty headings would show while the diff loads.
    for (DiffSection* section : {m_added, m_changed, m_removed})
        section->hide();

    QWidget* content =
        Column{
            Margins{16}, Spacing{6}, m_title,   m_caption, m_summary, new FormHeading(tr("Checks")),
            m_checks,    Space{4},   m_note,    m_loading, m_error,   m_added,
            m_changed,   m_removed,  Stretch{},
        }
            .widget();
    setWidget(content);
    content->setAutoFillBackground(false);  // setWidget turned it on; the pane shows the screen's background

    // The check icons hold a plain colour rather than a colour function, so a theme change has to
    // recolour them here from the pass flag kept beside each one.
    VeltrumTheme::follow(this, [this] {
        const VeltrumPalette& palette = VeltrumTheme::of(this);
        for (const auto& [icon, passed] : m_checkIcons)
            icon->setColor(checkColour(passed, palette));
    });
    refreshHeader();
    if (store)
        connect(store, &BaseStore::changed, this, &DiffView::refreshDiff);
    refreshDiff();
    // After the first frame; the store ignores the call for a diff it holds or is loading.
    QTimer::singleShot(0, this, [this] {
        // The store may be gone by the time the timer fires. The timer itself is bound to this
        // view and does not fire once the view is destroyed.
        if (m_store)
            startDetached(m_store->loadDiff(m_revision.id()), QStringLiteral("loading a diff"));
    });
}

// Expects the same revision id as before: m_diffShown is not reset, so the sections would keep the
// old diff if another revision were passed in.
void DiffView::setRevision(epg::Revision revision, QString channelName)
{
    // The screen calls this on each of its refreshes, so comparing the serialized records avoids
    // rebuilding the check rows when nothing has changed.
    if (channelName == m_channelName && revision.SerializeAsString() == m_revision.SerializeAsString())
        return;
    m_revision = std::move(revision);
    m_channelName = std::move(channelName);
    refreshHeader();
}

void DiffView::refreshHeader()
{
    m_title->setText(m_channelName);
    m_caption->setText(review::revisionCaption(m_revision));
    m_summary->setText(review::revisionSummary(m_revision));

    // takeAt() only detaches the layout item and leaves its widget alive, so both are deleted by
    // hand; it returns null once the layout is empty, which ends the loop.
    while (QLayoutItem* item = m_checkRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The icons died with their rows, so these pointers must go before a theme change walks the
    // list.
    m_checkIcons.clear();
    const VeltrumPalette& palette = VeltrumTheme::of(this);
    for (const epg::CheckResult& check : m_revision.checks()) {
        const QString name = qstr(check.name());
        const bool passed = check.passed();
        auto row = new QWidget;
        // The icon takes column 0 and the text column 1. A detail goes in row 1 of column 1, which
        // lines it up under the text and not under the icon.
        auto grid = new QGridLayout(row);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(6);
        grid->setVerticalSpacing(1);
        auto icon = new VeltrumIcon(passed ? VeltrumIconRole::checkmark : VeltrumIconRole::warning, 14,
                                    checkColour(passed, palette));
        m_checkIcons.append({icon, passed});
        auto text = new VeltrumLabel(passed ? labels::checkTitle(name) : labels::checkProblem(name));
        text->setWordWrap(true);
        if (!passed)
            text->setColor([](const VeltrumPalette& p) { return p.danger; });
        grid->addWidget(icon, 0, 0, Qt::AlignTop);
        grid->addWidget(text, 0, 1);
        // Only a failed check shows its detail, and only when it has one; a passed check stays a
        // single line.
        if (!passed && !check.detail().empty()) {
            auto detail = new VeltrumLabel(qstr(check.detail()), VeltrumTextRole::secondary);
            detail->setWordWrap(true);
            detail->setPixelSize(11);
            grid->addWidget(detail, 1, 1);
        }
        grid->setColumnStretch(1, 1);
        m_checkRows->addWidget(row);
    }

    const QString reason = qstr(m_revision.reason());
    m_note->setVisible(!reason.isEmpty());
    m_note->setText(tr("Note: %1").arg(reason));
}

void DiffView::refreshDiff()
{
    if (!m_store)
        return;
    // The three states are looked up by revision id, because the store holds diffs, running loads
    // and errors for other revisions too. Until the load has begun none of them applies, and the
    // pane shows just the header.
    const qint64 id = m_revision.id();
    const auto held = m_store->diffs().constFind(id);
    const bool isHeld = held != m_store->diffs().constEnd();
    // A held diff wins over a running load, so the loading row never appears above programmes
    // already laid out.
    m_loading->setVisible(!isHeld && m_store->loadingDiffs().contains(id));
    const auto failure = m_store->diffErrors().constFind(id);
    m_error->setVisible(failure != m_store->diffErrors().constEnd());
    if (failure != m_store->diffErrors().constEnd())
        m_error->setMessage(*failure);
    // A loaded diff never changes; it is laid out once.
    if (isHeld && !m_diffShown)
        showDiff(*held);
}

// Fills the sections and sets m_diffShown first, so later store changes do not lay the same diff
// out again or rebuild its count tags.
void DiffView::showDiff(const epg::RevisionDiff& diff)
{
    m_diffShown = true;
    const QString added = QStringLiteral("+"), changed = QStringLiteral("~"), removed = QStringLiteral("-");
    QList<ProgrammeLine> lines;
    lines.reserve(diff.added_size());
    for (const epg::Event& event : diff.added())
        lines.append(lineOf(event, added));
    m_added->setLines(std::move(lines));

    lines = {};
    lines.reserve(diff.changed_size());
    // A changed programme shows its new time and title; what differs from the old event goes into
    // the description, several differences joined by "; ".
    for (const epg::EventChange& change : diff.changed())
        lines.append(lineOf(change.after(), changed,
                            labels::describeChange(change.before(), change.after()).join(QStringLiteral("; "))));
    m_changed->setLines(std::move(lines));

    // The list was moved from just above, so it gets a fresh empty value before it is filled
    // again.
    lines = {};
    lines.reserve(diff.removed_size());
    for (const epg::Event& event : diff.removed())
        lines.append(lineOf(event, removed));
    m_removed->setLines(std::move(lines));

    // With 3 added, 0 changed and 1 removed, only the first and last sections appear.
    for (DiffSection* section : {m_added, m_changed, m_removed})
        section->setVisible(section->count() > 0);
}
