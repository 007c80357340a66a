/*
 * Maps server enumerations, genre codes and check names to the words, tones and colours on screen,
 * and words the differences between two versions of a programme. The enumerations go through
 * switches whose default takes unspecified and unfamiliar values, while genres and checks are
 * looked up in fixed tables and fall back to the raw code or name. describeChange builds on the
 * others: it compares titles as eventTitle would show them, names genres through genreLabel and
 * writes times in Manila time.
 */
#include "util/labels.h"

#include "kit/veltrum_palette.h"
#include "util/int64.h"
#include "util/language_order.h"
#include "util/manila.h"
#include "veltrum/epg/v1/channels.pb.h"
#include "veltrum/epg/v1/revisions.pb.h"
#include "veltrum/epg/v1/schedule.pb.h"
#include "veltrum/epg/v1/scout.pb.h"
#include "veltrum/epg/v1/sources.pb.h"
#include "util/std_string.h"

namespace labels {

namespace {

const QString notSet = QStringLiteral("Not set");

QString quoted(const QString& s)
{
    return u'"' + s + u'"';
}

QString qs(const std::string& s)
{
    return qstr(s);
}

// The name is the key that findCheck matches; title is the wording for a pass and problem the
// wording for a failure. Plain pointers to literals let the table be constexpr, and a QString is
// made only when a text is asked for.
struct Check {
    const char16_t* name;
    const char16_t* title;
    const char16_t* problem;
};

constexpr Check checks[] = {
    {u"min_ahead", u"At least 24 hours ahead", u"Less than 24 hours of programmes ahead."},
    {u"no_overlap", u"No programmes overlap", u"Some programmes overlap each other."},
    {u"tz_shift", u"No whole-hour time shift",
     u"Most times moved by the same whole number of hours: probably a time zone mistake."},
    {u"placeholder_titles", u"No placeholder titles",
     u"Some titles are placeholders such as \"TBA\" or the channel name."},
    {u"max_change", u"Not too much changed", u"More of the next 24 hours changed than is normal."},
    {u"titles_present", u"Every programme has a title", u"Some programmes have no title."},
    {u"durations", u"Sensible durations", u"Some programmes last under 1 minute or over 12 hours."},
};

// The match is exact and case-sensitive. Null means the name is not in the table, and both callers
// then build their text from the name itself.
const Check* findCheck(const QString& name)
{
    for (const Check& c : checks)
        if (name == QStringView(c.name))
            return &c;
    return nullptr;
}

}  // namespace

// Protobuf enums in proto3 can carry numbers this build has no name for, so the default is a case
// that can really occur and not just a guard.
QString sourceStateLabel(epg::SourceState state)
{
    switch (state) {
    case epg::SOURCE_STATE_NONE:
        return QStringLiteral("No source");
    case epg::SOURCE_STATE_PROPOSED:
        return QStringLiteral("Proposed");
    case epg::SOURCE_STATE_APPROVED:
        return QStringLiteral("Approved");
    case epg::SOURCE_STATE_OWN:
        return QStringLiteral("Own");
    case epg::SOURCE_STATE_HAND:
        return QStringLiteral("Hand");
    default:
        return notSet;
    }
}

// Approved, own and hand sources share one tone, so only the label tells them apart.
VeltrumTone sourceStateTone(epg::SourceState state)
{
    switch (state) {
    case epg::SOURCE_STATE_NONE:
        return VeltrumTone::warning;
    case epg::SOURCE_STATE_PROPOSED:
        return VeltrumTone::accent;
    case epg::SOURCE_STATE_APPROVED:
    case epg::SOURCE_STATE_OWN:
    case epg::SOURCE_STATE_HAND:
        return VeltrumTone::success;
    default:
        return VeltrumTone::neutral;
    }
}

QString modeLabel(epg::ChannelMode mode)
{
    switch (mode) {
    case epg::CHANNEL_MODE_REVIEW:
        return QStringLiteral("Review");
    case epg::CHANNEL_MODE_AUTO:
        return QStringLiteral("Auto");
    case epg::CHANNEL_MODE_MANUAL:
        return QStringLiteral("Manual");
    default:
        return notSet;
    }
}

// Manual has no case of its own: it shares the neutral tone with an unset mode, and modeLabel
// makes the difference.
VeltrumTone modeTone(epg::ChannelMode mode)
{
    switch (mode) {
    case epg::CHANNEL_MODE_REVIEW:
        return VeltrumTone::accent;
    case epg::CHANNEL_MODE_AUTO:
        return VeltrumTone::success;
    default:
        return VeltrumTone::neutral;
    }
}

QString layerLabel(epg::Layer layer)
{
    switch (layer) {
    case epg::LAYER_OVERRIDE:
        return QStringLiteral("Hand");
    case epg::LAYER_CSV:
        return QStringLiteral("CSV");
    case epg::LAYER_WEEKLY:
        return QStringLiteral("Weekly pattern");
    case epg::LAYER_FEED:
        return QStringLiteral("Feed");
    default:
        return QStringLiteral("Unknown");
    }
}

// A feed has no case of its own and takes the accent colour, as does an unknown layer. A new layer
// would look like a feed until it gets a case here.
QColor layerColor(epg::Layer layer, const VeltrumPalette& palette)
{
    switch (layer) {
    case epg::LAYER_OVERRIDE:
        return palette.warning;
    case epg::LAYER_CSV:
        return QColor::fromRgba(0xFFAF52DE);
    case epg::LAYER_WEEKLY:
        return palette.success;
    default:
        return palette.accent;
    }
}

// The unspecified layer is left out, so a legend built from this list has no "Unknown" entry. A
// layer added to layerLabel and layerColor must be added here too to appear in it.
const QList<epg::Layer>& legendLayers()
{
    static const QList<epg::Layer> order{epg::LAYER_OVERRIDE, epg::LAYER_CSV, epg::LAYER_WEEKLY, epg::LAYER_FEED};
    return order;
}

QString sourceUseLabel(epg::SourceUse use)
{
    switch (use) {
    case epg::SOURCE_USE_PILOT:
        return QStringLiteral("Pilot");
    case epg::SOURCE_USE_PRODUCTION:
        return QStringLiteral("Production");
    default:
        return notSet;
    }
}

// Anything but production warns, an unset use included, so a source whose use is not known does
// not look like a production one.
VeltrumTone sourceUseTone(epg::SourceUse use)
{
    return use == epg::SOURCE_USE_PRODUCTION ? VeltrumTone::success : VeltrumTone::warning;
}

// A superseded revision reads "Replaced", so the word on screen differs from the enum's name.
QString revisionStatusLabel(epg::RevisionStatus status)
{
    switch (status) {
    case epg::REVISION_STATUS_PENDING:
        return QStringLiteral("Pending");
    case epg::REVISION_STATUS_ACCEPTED:
        return QStringLiteral("Accepted");
    case epg::REVISION_STATUS_REJECTED:
        return QStringLiteral("Rejected");
    case epg::REVISION_STATUS_SUPERSEDED:
        return QStringLiteral("Replaced");
    default:
        return notSet;
    }
}

QString scoutRunStateLabel(epg::ScoutRunState state)
{
    switch (state) {
    case epg::SCOUT_RUN_STATE_RUNNING:
        return QStringLiteral("Running");
    case epg::SCOUT_RUN_STATE_DONE:
        return QStringLiteral("Done");
    case epg::SCOUT_RUN_STATE_FAILED:
        return QStringLiteral("Failed");
    case epg::SCOUT_RUN_STATE_CANCELLED:
        return QStringLiteral("Cancelled");
    default:
        return notSet;
    }
}

// A cancelled run is neither success nor failure and falls to the neutral tone, together with
// unknown states.
VeltrumTone scoutRunStateTone(epg::ScoutRunState state)
{
    switch (state) {
    case epg::SCOUT_RUN_STATE_RUNNING:
        return VeltrumTone::accent;
    case epg::SCOUT_RUN_STATE_DONE:
        return VeltrumTone::success;
    case epg::SCOUT_RUN_STATE_FAILED:
        return VeltrumTone::danger;
    default:
        return VeltrumTone::neutral;
    }
}

// The entry with the empty code lets a picker clear the genre, and it is also what makes
// genreLabel give "Not set" for a programme without one.
const QList<Genre>& genreNames()
{
    static const QList<Genre> table{
        {u""_qs, u"Not set"_qs},
        {u"urn:tva:metadata:cs:ContentCS:2010:1"_qs, u"News"_qs},
        {u"urn:tva:metadata:cs:ContentCS:2010:3.1"_qs, u"Documentary (non-fiction)"_qs},
        {u"urn:tva:metadata:cs:ContentCS:2010:3.4"_qs, u"Drama"_qs},
        {u"urn:tva:metadata:cs:ContentCS:2010:3.5.6"_qs, u"Comedy"_qs},
        {u"urn:tva:metadata:cs:ContentCS:2010:4"_qs, u"Sports"_qs},
        {u"urn:tva:metadata:cs:ContentCS:2010:5"_qs, u"Education / information"_qs},
    };
    return table;
}

// The table is copied before anything is added, so an unknown genre shows up in this one picker
// and not in the shared list. An empty `current` is found in the table and adds nothing.
QList<Genre> genreOptions(const QString& current)
{
    QList<Genre> options = genreNames();
    const bool known = std::any_of(options.cbegin(), options.cend(), [&](const Genre& g) { return g.code == current; });
    if (!known)
        options.append({current, current});
    return options;
}

QString genreLabel(const QString& code)
{
    for (const Genre& g : genreNames())
        if (g.code == code)
            return g.label;
    return code;
}

// Blank texts are skipped, not just missing ones: with English "  " and Tagalog "Balita" the
// answer is "Balita".
QString eventTitle(const google::protobuf::Map<std::string, std::string>& titles)
{
    // languageEntries puts English first, so the first non-blank entry is the answer.
    for (const auto& [code, text] : languageEntries(titles))
        if (!text.trimmed().isEmpty())
            return text;
    return QStringLiteral("(no title)");
}

// Only an empty name gives way to the id; the name is not trimmed first.
QString nameOrId(const std::string& name, const std::string& id)
{
    return qstr(name.empty() ? id : name);
}

QString checkTitle(const QString& name)
{
    const Check* c = findCheck(name);
    return c ? QString::fromUtf16(c->title) : name;
}

// A check without an entry still yields a sentence, with its raw name in quotes, so a failure is
// not lost when the table lacks it.
QString checkProblem(const QString& name)
{
    const Check* c = findCheck(name);
    return c ? QString::fromUtf16(c->problem) : u"The check "_qs + quoted(name) + u" failed."_qs;
}

// Each block adds at most one line, so the order of the blocks is the order of the lines. Fields
// without a block here, such as a synopsis in another language, can change without a line.
QStringList describeChange(const epg::Event& before, const epg::Event& after)
{
    QStringList lines;
    // An unset start or end on either side says nothing about a change.
    const auto timeLine = [&](const char* what, const auto& a, const auto& b) {
        // instant() gives nothing for an all-zero timestamp and works in whole milliseconds, so
        // smaller differences count as equal. A start moved by half an hour reads like "start
        // 2024-05-01 19:00 to 2024-05-01 19:30".
        const auto ta = int64::instant(a), tb = int64::instant(b);
        if (ta && tb && *ta != *tb)
            lines.append(QLatin1String(what) + manila::fmtDateTime(*ta) + u" to "_qs + manila::fmtDateTime(*tb));
    };
    timeLine("start ", before.start(), after.start());
    timeLine("end ", before.end(), after.end());

    // The titles compared are the ones a screen would show. A new Tagalog title adds no line while
    // a non-blank English title stays the same.
    const QString titleBefore = eventTitle(before.title()), titleAfter = eventTitle(after.title());
    if (titleBefore != titleAfter)
        lines.append(u"title "_qs + quoted(titleBefore) + u" to "_qs + quoted(titleAfter));

    // An absent English synopsis and an empty one are different values here, so going from one to
    // the other counts as a change.
    const auto en = [](const epg::Event& e) -> std::optional<std::string> {
        const auto it = e.synopsis().find("en");
        return it == e.synopsis().end() ? std::nullopt : std::optional(it->second);
    };
    if (en(before) != en(after))
        lines.append(QStringLiteral("synopsis changed"));

    // Codes are compared and labels are shown, so an unknown code appears as itself and a removed
    // genre reads "Not set".
    if (before.genre() != after.genre())
        lines.append(u"genre "_qs + genreLabel(qs(before.genre())) + u" to "_qs + genreLabel(qs(after.genre())));

    if (before.rating() != after.rating()) {
        const auto rating = [](const std::string& r) { return r.empty() ? u"none"_qs : qs(r); };
        lines.append(u"rating "_qs + rating(before.rating()) + u" to "_qs + rating(after.rating()));
    }

    if (before.live() != after.live())
        lines.append(after.live() ? QStringLiteral("now live") : QStringLiteral("no longer live"));

    // The three fields share one line without values, however many of them changed.
    if (before.series() != after.series() || before.season() != after.season() || before.episode() != after.episode())
        lines.append(QStringLiteral("series details changed"));
    return lines;
}

}  // namespace labels
