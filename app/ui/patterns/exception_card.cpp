/*
 * Edits one dated exception and reports it as a date with an optional replacement rule. The
 * constructor fills the fields from the given rule, and from then on a change to a field or to the
 * switch ends in edited(), which builds the rule anew and passes it to the change handler. The
 * card checks nothing itself: an empty or half-typed date is passed on as it is.
 */
#include "ui/patterns/exception_card.h"

#include "kit/veltrum_button.h"
#include "kit/veltrum_label.h"
#include "kit/veltrum_layout.h"
#include "kit/veltrum_switch.h"
#include "kit/veltrum_text_field.h"
#include "ui/patterns/rule_card.h"
#include "util/std_string.h"

//   ┌ card ───────────────────────────────────────────────┐
//   │ [date 130] (Replace with a programme)          [🗑]  │
//   │ [start 90] [minutes 100] [Title (English) ……]        │  switch on
//   │ Day off: nothing from this pattern on that date.     │  switch off
//   └──────────────────────────────────────────────────────┘
ExceptionCard::ExceptionCard(const QString& date, std::optional<epg::PatternRule> replacement, bool canChange,
                             QWidget* parent)
    : CardBox(parent)
    , m_canChange(canChange)
    , m_replacement(replacement.value_or(epg::PatternRule()))
{
    const auto field = [canChange](const QString& text, const QString& placeholder, int width) {
        auto f = new VeltrumTextField;
        f->setText(text);
        f->setPlaceholder(placeholder);
        f->setEnabled(canChange);
        // A width of 0 leaves the field free to grow, as the title does in its row.
        if (width > 0)
            f->setFixedWidth(width);
        return f;
    };
    m_date = field(date, tr("2026-12-25"), 130);
    m_date->setObjectName(u"date"_qs);
    m_replace = new VeltrumSwitch;
    m_replace->setObjectName(u"replace"_qs);
    m_replace->setLabel(tr("Replace with a programme"));
    m_replace->setValue(replacement.has_value());
    if (canChange)
        m_replace->setOnChanged([this](bool on) {
            // The value is set before edited() runs, because edited() reads the switch to choose
            // between a replacement and a day off.
            m_replace->setValue(on);
            showReplacement(on);
            edited();
        });
    m_remove = new VeltrumButton(QString(), {}, VeltrumButtonKind::destructive);
    m_remove->setObjectName(u"remove"_qs);
    m_remove->setIconRole(VeltrumIconRole::trash);
    m_remove->setCompact(true);
    m_remove->setToolTip(tr("Remove this exception"));
    m_remove->setAccessibleName(tr("Remove this exception"));
    m_remove->hide();

    const auto title = m_replacement.title().find("en");
    m_start = field(qstr(m_replacement.start()), tr("20:00"), 90);
    // A duration of 0 is what an unset rule holds; it becomes an empty field, so the placeholder
    // shows instead of "0".
    m_duration =
        field(m_replacement.duration_minutes() == 0 ? QString() : QString::number(m_replacement.duration_minutes()),
              tr("minutes"), 100);
    m_title = field(title == m_replacement.title().end() ? QString() : qstr(title->second), tr("Title (English)"), 0);
    m_start->setObjectName(u"start"_qs);
    m_duration->setObjectName(u"duration"_qs);
    m_title->setObjectName(u"title"_qs);
    // The handlers are attached after the fields are filled, so filling them does not count as an
    // edit.
    for (VeltrumTextField* f : {m_date, m_start, m_duration, m_title})
        f->setOnChanged([this](const QString&) { edited(); });

    using namespace VeltrumLayout;
    m_replacementRow = Row{Spacing{8}, m_start, m_duration, Grow{m_title}}.widget();
    m_dayOff = new VeltrumLabel(tr("Day off: nothing from this pattern on that date."), VeltrumTextRole::caption);
    m_dayOff->setObjectName(u"dayOff"_qs);

    Column{
        Margins{12, 10, 12, 12}, Spacing{8}, Row{Spacing{12}, m_date, m_replace, Stretch{}, m_remove},
        m_replacementRow,        m_dayOff,
    }
        .attachTo(this);
    showReplacement(replacement.has_value());
}

void ExceptionCard::setOnRemove(std::function<void()> onRemove)
{
    // Must be worked out before the handler is moved away in the next line, which would leave
    // onRemove unspecified.
    const bool shown = m_canChange && bool(onRemove);
    m_remove->setOnPressed(std::move(onRemove));
    m_remove->setVisible(shown);
}

void ExceptionCard::showReplacement(bool shown)
{
    m_replacementRow->setVisible(shown);
    m_dayOff->setVisible(!shown);
}

void ExceptionCard::edited()
{
    // Stays empty while the switch is off, which tells the receiver that the date is a day off.
    std::optional<epg::PatternRule> replacement;
    if (m_replace->value()) {
        // Starting from the last rule keeps what the card has no field for, such as titles in
        // languages other than "en".
        epg::PatternRule next = m_replacement;
        next.set_start(m_start->text().trimmed().toStdString());
        next.set_duration_minutes(typedMinutes(m_duration->text()));
        setOrErase(*next.mutable_title(), "en", m_title->text());
        m_replacement = next;
        replacement = std::move(next);
    }
    if (m_onChanged)
        m_onChanged(m_date->text().trimmed(), replacement);
}
