// Display words, tones and colours of enumerations, titles, checks and change lines.
#include <QTest>

#include <google/protobuf/util/time_util.h>

#include "kit/veltrum_palette.h"
#include "util/labels.h"
#include "veltrum/epg/v1/channels.pb.h"
#include "veltrum/epg/v1/revisions.pb.h"
#include "veltrum/epg/v1/schedule.pb.h"
#include "veltrum/epg/v1/scout.pb.h"
#include "veltrum/epg/v1/sources.pb.h"

namespace epg = veltrum::epg::v1;
using namespace labels;
using Titles = google::protobuf::Map<std::string, std::string>;

namespace {

// Builds a protobuf map from a braced list; a code given twice keeps its last text. Tests in the
// class write ::titles, because the slot named titles hides this function there.
Titles titles(std::initializer_list<std::pair<const char*, const char*>> entries)
{
    Titles map;
    for (const auto& [code, text] : entries)
        map[code] = text;
    return map;
}

// A label and a tone side by side, so one row shows both.
QString badge(const QString& label, VeltrumTone tone)
{
    // Indexed by the tone's number, so the names must follow the order of VeltrumTone and cover
    // each of its values.
    static const char* names[] = {"neutral", "accent", "success", "warning", "danger"};
    return label + u'/' + QLatin1String(names[int(tone)]);
}

// Gives an enumeration a number that the label functions are expected not to know, to reach their
// fallback.
template <typename E>
E unknown()
{
    return static_cast<E>(99);
}

}  // namespace

// Compares the display functions with literal expected texts, so changing a word in the interface
// means changing it here too. Most slots gather results into a list and compare once, which shows
// the whole table when one entry differs; titles() runs from a data table instead.
class TestLabels : public QObject {
    Q_OBJECT
private slots:
    void enumerations();
    void layers();
    void genres();
    void titles_data();
    void titles();
    void checks();
    void changes();
};

void TestLabels::enumerations()
{
    // The unknown value at the end has to read like the unspecified one, "Not set/neutral".
    // Approved, own and hand sources share the success tone and differ in the label alone.
    const QStringList states{
        badge(sourceStateLabel(epg::SOURCE_STATE_UNSPECIFIED), sourceStateTone(epg::SOURCE_STATE_UNSPECIFIED)),
        badge(sourceStateLabel(epg::SOURCE_STATE_NONE), sourceStateTone(epg::SOURCE_STATE_NONE)),
        badge(sourceStateLabel(epg::SOURCE_STATE_PROPOSED), sourceStateTone(epg::SOURCE_STATE_PROPOSED)),
        badge(sourceStateLabel(epg::SOURCE_STATE_APPROVED), sourceStateTone(epg::SOURCE_STATE_APPROVED)),
        badge(sourceStateLabel(epg::SOURCE_STATE_OWN), sourceStateTone(epg::SOURCE_STATE_OWN)),
        badge(sourceStateLabel(epg::SOURCE_STATE_HAND), sourceStateTone(epg::SOURCE_STATE_HAND)),
        badge(sourceStateLabel(unknown<epg::SourceState>()), sourceStateTone(unknown<epg::SourceState>())),
    };
    QCOMPARE(states, QStringList({"Not set/neutral", "No source/warning", "Proposed/accent", "Approved/success",
                                  "Own/success", "Hand/success", "Not set/neutral"}));

    // Manual has the same neutral tone as a mode that is not set, so the label is what tells them
    // apart.
    const QStringList modes{
        badge(modeLabel(epg::CHANNEL_MODE_UNSPECIFIED), modeTone(epg::CHANNEL_MODE_UNSPECIFIED)),
        badge(modeLabel(epg::CHANNEL_MODE_REVIEW), modeTone(epg::CHANNEL_MODE_REVIEW)),
        badge(modeLabel(epg::CHANNEL_MODE_AUTO), modeTone(epg::CHANNEL_MODE_AUTO)),
        badge(modeLabel(epg::CHANNEL_MODE_MANUAL), modeTone(epg::CHANNEL_MODE_MANUAL)),
        badge(modeLabel(unknown<epg::ChannelMode>()), modeTone(unknown<epg::ChannelMode>())),
    };
    QCOMPARE(modes,
             QStringList({"Not set/neutral", "Review/accent", "Auto/success", "Manual/neutral", "Not set/neutral"}));

    // Here an unspecified use has the warning tone, unlike the states and modes above, where it is
    // neutral.
    const QStringList uses{
        badge(sourceUseLabel(epg::SOURCE_USE_UNSPECIFIED), sourceUseTone(epg::SOURCE_USE_UNSPECIFIED)),
        badge(sourceUseLabel(epg::SOURCE_USE_PILOT), sourceUseTone(epg::SOURCE_USE_PILOT)),
        badge(sourceUseLabel(epg::SOURCE_USE_PRODUCTION), sourceUseTone(epg::SOURCE_USE_PRODUCTION)),
    };
    QCOMPARE(uses, QStringList({"Not set/warning", "Pilot/warning", "Production/success"}));

    // Statuses are compared by label alone. The superseded status is shown as "Replaced", so the
    // word on screen differs from the enumeration's name.
    const QStringList statuses{
        revisionStatusLabel(epg::REVISION_STATUS_UNSPECIFIED), revisionStatusLabel(epg::REVISION_STATUS_PENDING),
        revisionStatusLabel(epg::REVISION_STATUS_ACCEPTED),    revisionStatusLabel(epg::REVISION_STATUS_REJECTED),
        revisionStatusLabel(epg::REVISION_STATUS_SUPERSEDED),  revisionStatusLabel(unknown<epg::RevisionStatus>()),
    };
    QCOMPARE(statuses, QStringList({"Not set", "Pending", "Accepted", "Rejected", "Replaced", "Not set"}));

    const QStringList runs{
        badge(scoutRunStateLabel(epg::SCOUT_RUN_STATE_UNSPECIFIED),
              scoutRunStateTone(epg::SCOUT_RUN_STATE_UNSPECIFIED)),
        badge(scoutRunStateLabel(epg::SCOUT_RUN_STATE_RUNNING), scoutRunStateTone(epg::SCOUT_RUN_STATE_RUNNING)),
        badge(scoutRunStateLabel(epg::SCOUT_RUN_STATE_DONE), scoutRunStateTone(epg::SCOUT_RUN_STATE_DONE)),
        badge(scoutRunStateLabel(epg::SCOUT_RUN_STATE_FAILED), scoutRunStateTone(epg::SCOUT_RUN_STATE_FAILED)),
        badge(scoutRunStateLabel(epg::SCOUT_RUN_STATE_CANCELLED), scoutRunStateTone(epg::SCOUT_RUN_STATE_CANCELLED)),
    };
    QCOMPARE(runs,
             QStringList({"Not set/neutral", "Running/accent", "Done/success", "Failed/danger", "Cancelled/neutral"}));
}

void TestLabels::layers()
{
    QStringList legend;
    // The order of legendLayers() is checked along with the labels. The unspecified layer is not
    // in the legend and reads "Unknown", not "Not set".
    for (epg::Layer layer : legendLayers())
        legend.append(layerLabel(layer));
    QCOMPARE(legend, QStringList({"Hand", "CSV", "Weekly pattern", "Feed"}));
    QCOMPARE(layerLabel(epg::LAYER_UNSPECIFIED), u"Unknown"_qs);

    // Both palettes go through the same checks: the override, weekly and feed colours must come
    // from the palette passed in. Pointers are used so that the loop compares against the palettes
    // themselves and copies nothing.
    for (const VeltrumPalette* p : {&VeltrumPalette::light(), &VeltrumPalette::darkPalette()}) {
        QCOMPARE(layerColor(epg::LAYER_OVERRIDE, *p), p->warning);
        // The CSV layer is the exception: its colour is fixed and the same in both palettes.
        QCOMPARE(layerColor(epg::LAYER_CSV, *p), QColor(0xAF, 0x52, 0xDE));
        QCOMPARE(layerColor(epg::LAYER_WEEKLY, *p), p->success);
        QCOMPARE(layerColor(epg::LAYER_FEED, *p), p->accent);
        // An unspecified layer is drawn in the feed's colour, although its label differs.
        QCOMPARE(layerColor(epg::LAYER_UNSPECIFIED, *p), p->accent);
    }
}

void TestLabels::genres()
{
    // The seven entries include "Not set", which has the empty code and comes first.
    QCOMPARE(genreNames().size(), 7);
    QCOMPARE(genreNames().front(), (Genre{"", "Not set"}));
    QCOMPARE(genreLabel(""), u"Not set"_qs);
    QCOMPARE(genreLabel("urn:tva:metadata:cs:ContentCS:2010:4"), u"Sports"_qs);
    QCOMPARE(genreLabel("urn:tva:metadata:cs:ContentCS:2010:3.5.6"), u"Comedy"_qs);
    // A code without a name is shown as it is, so an unfamiliar genre remains visible.
    QCOMPARE(genreLabel("urn:tva:metadata:cs:ContentCS:2010:9"), u"urn:tva:metadata:cs:ContentCS:2010:9"_qs);

    // A known or empty code leaves the list as it is. An unknown one is added at the end under its
    // own code, so seven entries become eight and a chooser can still show the current value.
    QCOMPARE(genreOptions("urn:tva:metadata:cs:ContentCS:2010:4"), genreNames());
    QCOMPARE(genreOptions(""), genreNames());
    const auto withUnknown = genreOptions("cartoons");
    QCOMPARE(withUnknown.size(), 8);
    QCOMPARE(withUnknown.mid(0, 7), genreNames());
    QCOMPARE(withUnknown.back(), (Genre{"cartoons", "cartoons"}));
}

void TestLabels::titles_data()
{
    QTest::addColumn<Titles>("map");
    QTest::addColumn<QString>("title");
    // The rows follow the order of choice: English, Tagalog, Cebuano, any other language, then the
    // fixed text "(no title)". A title that is empty or just white space is passed over.
    QTest::newRow("English") << ::titles({{"tl", "Balita"}, {"en", "News"}}) << "News";
    // White space matters for deciding whether a title is blank, but the chosen title is returned
    // untrimmed.
    QTest::newRow("English kept with its spaces") << ::titles({{"en", "  News  "}}) << "  News  ";
    QTest::newRow("blank English, Tagalog") << ::titles({{"en", " \t"}, {"tl", "Balita"}}) << "Balita";
    QTest::newRow("empty Tagalog, Cebuano")
        << ::titles({{"tl", ""}, {"ceb", "Balita sa Buntag"}}) << "Balita sa Buntag";
    QTest::newRow("Tagalog before Cebuano") << ::titles({{"ceb", "Buntag"}, {"tl", "Umaga"}}) << "Umaga";
    // The title under "es" wins although "ja" was inserted first. A protobuf map has no fixed
    // iteration order, so the choice must not depend on it.
    QTest::newRow("other codes") << ::titles({{"ja", "ニュース"}, {"es", "Noticias"}}) << "Noticias";
    QTest::newRow("empty map") << Titles() << "(no title)";
    QTest::newRow("only a blank English") << ::titles({{"en", "   "}}) << "(no title)";
}

void TestLabels::titles()
{
    QFETCH(Titles, map);
    QFETCH(QString, title);
    QCOMPARE(eventTitle(map), title);
}

void TestLabels::checks()
{
    // The three lists belong together by position: the first name goes with the first title and
    // the first problem. A new check needs an entry at the same place in each.
    const QStringList names{"min_ahead",  "no_overlap",     "tz_shift", "placeholder_titles",
                            "max_change", "titles_present", "durations"};
    QStringList titles, problems;
    for (const QString& n : names) {
        titles.append(checkTitle(n));
        problems.append(checkProblem(n));
    }
    QCOMPARE(titles, QStringList({"At least 24 hours ahead", "No programmes overlap", "No whole-hour time shift",
                                  "No placeholder titles", "Not too much changed", "Every programme has a title",
                                  "Sensible durations"}));
    QCOMPARE(problems,
             QStringList({"Less than 24 hours of programmes ahead.", "Some programmes overlap each other.",
                          "Most times moved by the same whole number of hours: probably a time zone mistake.",
                          "Some titles are placeholders such as \"TBA\" or the channel name.",
                          "More of the next 24 hours changed than is normal.", "Some programmes have no title.",
                          "Some programmes last under 1 minute or over 12 hours."}));
    // Names compare exactly.
    QCOMPARE(checkTitle("Min_Ahead"), u"Min_Ahead"_qs);
    // For a check without a text of its own, the title falls back to the bare name and the problem
    // to a sentence that quotes it.
    QCOMPARE(checkProblem("gaps"), u"The check \"gaps\" failed."_qs);
}

void TestLabels::changes()
{
    using google::protobuf::util::TimeUtil;
    epg::Event before;
    before.set_id("e1");
    *before.mutable_start() = TimeUtil::SecondsToTimestamp(1'794'895'200);  // 2026-11-17 14:00 Manila
    *before.mutable_end() = TimeUtil::SecondsToTimestamp(1'794'895'200 + 3600);
    (*before.mutable_title())["en"] = "News";
    (*before.mutable_title())["tl"] = "Balita";
    (*before.mutable_synopsis())["en"] = "Today.";
    // This code is displayed as "News", which is how it appears in the expected genre line below.
    before.set_genre("urn:tva:metadata:cs:ContentCS:2010:1");
    before.set_series("S");

    QCOMPARE(describeChange(before, before), QStringList{});

    epg::Event after = before;
    (*after.mutable_synopsis())["tl"] = "Ngayon.";
    // Version and lock are not described, and neither is the Tagalog synopsis added above while an
    // English one is there to be shown.
    after.set_version(7);
    after.set_locked(true);
    QCOMPARE(describeChange(before, after), QStringList{});  // nothing that is shown

    *after.mutable_start() = TimeUtil::SecondsToTimestamp(1'794'895'200 + 1800);
    *after.mutable_end() = TimeUtil::SecondsToTimestamp(1'794'895'200 + 7200);
    (*after.mutable_title())["en"] = " ";
    // Without the English text the shown synopsis changes; the report says that it did but quotes
    // neither version. The title above is blank in English now, so it falls back to "Balita".
    after.mutable_synopsis()->erase("en");
    after.set_genre("urn:tva:metadata:cs:ContentCS:2010:9");
    after.set_rating("PG");
    after.set_live(true);
    // The series name is the same on both sides, so the episode number alone brings up "series
    // details changed".
    after.set_episode(3);
    // The order of the lines is fixed, and times appear as Manila wall time: 1800 s moves the
    // start from 14:00 to 14:30, and an end at 7200 s instead of 3600 s moves 15:00 to 16:00.
    QCOMPARE(describeChange(before, after),
             QStringList({"start 2026-11-17 14:00 to 2026-11-17 14:30", "end 2026-11-17 15:00 to 2026-11-17 16:00",
                          "title \"News\" to \"Balita\"", "synopsis changed",
                          "genre News to urn:tva:metadata:cs:ContentCS:2010:9", "rating none to PG", "now live",
                          "series details changed"}));
    // In the other direction the same eight lines appear, of which positions 5 and 6 are the
    // rating and the live flag. They show the wording for a value that is taken away.
    QCOMPARE(describeChange(after, before).mid(5, 2), QStringList({"rating PG to none", "no longer live"}));

    // An unset time on either side is no change to report.
    epg::Event unset = before;
    // Two forms of unset are covered: the start is removed from the message, while the end is
    // still present but zero.
    unset.clear_start();
    unset.mutable_end()->set_seconds(0);
    QCOMPARE(describeChange(before, unset), QStringList{});
    QCOMPARE(describeChange(unset, before), QStringList{});
}

QTEST_GUILESS_MAIN(TestLabels)
#include "test_labels.moc"
