/*
 * Turns one pattern rule into a card of input widgets, and edits to them back into a rule. The
 * constructor fills the widgets from m_rule. After that, a change in a field runs edited(), which
 * reads the fields into a copy of m_rule, stores it and passes it on; the day buttons change
 * m_rule first and then take the same path. The selected days therefore live in m_rule alone,
 * while the other values are read from the widgets each time.
 */
#include "ui/patterns/rule_card.h"

#include <algorithm>

#include "kit/veltrum_button.h"
#include "kit/veltrum_label.h"
#include "kit/veltrum_layout.h"
#include "kit/veltrum_select.h"
#include "kit/veltrum_switch.h"
#include "kit/veltrum_text_field.h"
#include "util/labels.h"
#include "util/std_string.h"

namespace {
// Index 0 is Monday, so day numbers 1 to 7 are looked up with day - 1. The macro only marks the
// names for translation; tr() translates them where they are used.
const char* const kDayNames[] = {QT_TRANSLATE_NOOP("RuleCard", "Mon"), QT_TRANSLATE_NOOP("RuleCard", "Tue"),
                                 QT_TRANSLATE_NOOP("RuleCard", "Wed"), QT_TRANSLATE_NOOP("RuleCard", "Thu"),
                                 QT_TRANSLATE_NOOP("RuleCard", "Fri"), QT_TRANSLATE_NOOP("RuleCard", "Sat"),
                                 QT_TRANSLATE_NOOP("RuleCard", "Sun")};

// A missing key reads as empty text, and setOrErase() turns empty text back into a missing key, so
// an untouched blank field adds no entry.
QString entry(const google::protobuf::Map<std::string, std::string>& map, const std::string& key)
{
    const auto it = map.find(key);
    return it == map.end() ? QString() : qstr(it->second);
}
}  // namespace

// Blank text is never stored: "  " removes the key, and erasing a key that is absent does nothing.
void setOrErase(google::protobuf::Map<std::string, std::string>& map, const std::string& key, const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        map.erase(key);
    else
        map[key] = trimmed.toStdString();
}

// The whole text must be a number: " 90 " gives 90, while "90 min", "1.5" and an empty field give
// 0. The range is not checked, so "-5" comes back as -5.
int typedMinutes(const QString& text)
{
    bool ok = false;
    const int minutes = text.trimmed().toInt(&ok);
    return ok ? minutes : 0;
}

//   ┌ card ─────────────────────────────────────────────┐
//   │ Rule n                                      [🗑]   │
//   │ [Mon][Tue][Wed][Thu][Fri][Sat][Sun]                │
//   │ [start 100] [minutes 110] [Title (English) ……]     │
//   │ [Title (Tagalog) ……]  [Synopsis (English) ……]      │
//   │ [genre 200] [rating 100] (Live)                    │
//   └────────────────────────────────────────────────────┘
RuleCard::RuleCard(epg::PatternRule rule, bool canChange, QWidget* parent)
    : CardBox(parent)
    , m_rule(std::move(rule))
    , m_canChange(canChange)
{
    // A width of 0 leaves the size to the layout. Fields are disabled for users who may not change
    // the rule.
    const auto field = [canChange](const QString& text, const QString& placeholder, int width) {
        auto f = new VeltrumTextField;
        f->setText(text);
        f->setPlaceholder(placeholder);
        f->setEnabled(canChange);
        if (width > 0)
            f->setFixedWidth(width);
        return f;
    };

    m_header = new VeltrumLabel(QString());
    m_header->setObjectName(u"header"_qs);
    m_header->setWeight(QFont::DemiBold);
    m_remove = new VeltrumButton(QString(), {}, VeltrumButtonKind::destructive);
    m_remove->setObjectName(u"remove"_qs);
    m_remove->setIconRole(VeltrumIconRole::trash);
    m_remove->setCompact(true);
    m_remove->setToolTip(tr("Remove this rule"));
    m_remove->setAccessibleName(tr("Remove this rule"));
    // Stays hidden until setOnRemove() supplies a handler.
    m_remove->hide();

    for (int day = 1; day <= 7; ++day) {
        auto button = new VeltrumButton(tr(kDayNames[day - 1]));
        button->setObjectName(u"day%1"_qs.arg(day));
        button->setCompact(true);
        // Without a handler a day button still shows its state but does nothing when pressed.
        if (canChange)
            button->setOnPressed([this, day] { toggleDay(day); });
        m_days[day - 1] = button;
    }
    refreshDays();

    m_start = field(qstr(m_rule.start()), tr("06:00"), 100);
    // A duration of 0 is shown as an empty field so that the placeholder is visible;
    // typedMinutes() reads it back as 0.
    m_duration = field(m_rule.duration_minutes() == 0 ? QString() : QString::number(m_rule.duration_minutes()),
                       tr("minutes"), 110);
    m_title = field(entry(m_rule.title(), "en"), tr("Title (English)"), 0);
    m_titleTl = field(entry(m_rule.title(), "tl"), tr("Title (Tagalog, optional)"), 0);
    m_synopsis = field(entry(m_rule.synopsis(), "en"), tr("Synopsis (English, optional)"), 0);
    m_rating = field(qstr(m_rule.rating()), tr("Rating"), 100);
    m_start->setObjectName(u"start"_qs);
    m_duration->setObjectName(u"duration"_qs);
    m_title->setObjectName(u"title"_qs);
    m_titleTl->setObjectName(u"tagalogTitle"_qs);
    m_synopsis->setObjectName(u"synopsis"_qs);
    m_rating->setObjectName(u"rating"_qs);

    m_genre = new VeltrumSelect(200);
    m_genre->setObjectName(u"genre"_qs);
    m_genre->setPlaceholder(tr("Choose"));
    VeltrumSelect::Options genres;
    for (const labels::Genre& g : labels::genreOptions(qstr(m_rule.genre())))
        genres.append({g.code, g.label});
    m_genre->setOptions(genres);
    m_genre->setValue(qstr(m_rule.genre()));
    m_live = new VeltrumSwitch;
    m_live->setObjectName(u"live"_qs);
    m_live->setLabel(tr("Live"));
    m_live->setValue(m_rule.live());
    if (canChange) {
        // The new value is put into the widget before edited() runs, because edited() reads the
        // genre from there. The live switch works the same way.
        m_genre->setOnChanged([this](const QVariant& code) {
            m_genre->setValue(code);
            edited();
        });
        m_live->setOnChanged([this](bool on) {
            m_live->setValue(on);
            edited();
        });
    }
    // Connected only after all the widgets exist and hold their values, so filling them cannot run
    // edited() on a half-built card.
    for (VeltrumTextField* f : {m_start, m_duration, m_title, m_titleTl, m_synopsis, m_rating})
        f->setOnChanged([this](const QString&) { edited(); });

    // Text fields without a width of their own share the row's free width.
    using namespace VeltrumLayout;
    // The expanding header pushes the remove button to the right edge.
    m_header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    Column{
        Margins{12, 10, 12, 12},
        Spacing{8},
        Row{Spacing{8}, m_header, m_remove},
        Row{Spacing{8}, m_days[0], m_days[1], m_days[2], m_days[3], m_days[4], m_days[5], m_days[6], Stretch{}},
        Row{Spacing{8}, m_start, m_duration, Grow{m_title}},
        Row{Spacing{8}, Grow{m_titleTl}, Grow{m_synopsis}},
        Row{Spacing{8}, m_genre, m_rating, m_live, Stretch{}},
    }
        .attachTo(this);
}

// The card does not know its place in the list, so the owner has to call this again when removing
// another card shifts it.
void RuleCard::setNumber(int number)
{
    m_header->setText(tr("Rule %1").arg(number));
}

void RuleCard::setOnRemove(std::function<void()> onRemove)
{
    // Worked out before the move, since a moved-from function can no longer be relied on to tell
    // whether it was set.
    const bool shown = m_canChange && bool(onRemove);
    m_remove->setOnPressed(std::move(onRemove));
    m_remove->setVisible(shown);
}

// A day switched on is appended, so adding Monday to 3, 5 gives 3, 5, 1 until edited() puts the
// days in order.
void RuleCard::toggleDay(int day)
{
    auto* days = m_rule.mutable_days_of_week();
    const auto it = std::find(days->begin(), days->end(), day);
    if (it == days->end())
        days->Add(day);
    else
        days->erase(it);
    refreshDays();
    edited();
}

void RuleCard::refreshDays()
{
    for (int day = 1; day <= 7; ++day) {
        const bool on =
            std::find(m_rule.days_of_week().begin(), m_rule.days_of_week().end(), day) != m_rule.days_of_week().end();
        m_days[day - 1]->setKind(on ? VeltrumButtonKind::primary : VeltrumButtonKind::secondary);
    }
}

// Nothing is validated here: a start or duration that makes no sense is passed on as typed or as
// 0.
void RuleCard::edited()
{
    epg::PatternRule next = m_rule;
    next.set_start(m_start->text().trimmed().toStdString());
    next.set_duration_minutes(typedMinutes(m_duration->text()));
    next.set_genre(m_genre->value().toString().toStdString());
    next.set_rating(m_rating->text().trimmed().toStdString());
    next.set_live(m_live->value());
    // The days in ascending order, each once.
    QList<int> days;
    // Testing each of 1 to 7 against the old list sorts it and removes repeats: 5, 1, 1 becomes 1,
    // 5. Numbers outside that range are dropped.
    for (int day = 1; day <= 7; ++day)
        if (std::find(m_rule.days_of_week().begin(), m_rule.days_of_week().end(), day) != m_rule.days_of_week().end())
            days.append(day);
    next.clear_days_of_week();
    for (int day : days)
        next.add_days_of_week(day);
    setOrErase(*next.mutable_title(), "en", m_title->text());
    setOrErase(*next.mutable_title(), "tl", m_titleTl->text());
    setOrErase(*next.mutable_synopsis(), "en", m_synopsis->text());
    // Stored before the callback, so the next edit builds on this one even when no callback is
    // set.
    m_rule = std::move(next);
    if (m_onChanged)
        m_onChanged(m_rule);
}
