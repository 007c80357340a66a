#pragma once

#include <string>

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <google/protobuf/map.h>

#include "kit/veltrum_tone.h"

struct VeltrumPalette;

namespace veltrum::epg::v1 {
enum SourceState : int;
enum ChannelMode : int;
enum Layer : int;
enum SourceUse : int;
enum RevisionStatus : int;
enum ScoutRunState : int;
class Event;
}  // namespace veltrum::epg::v1

// The words, tones and colours in which the server's enumerations and codes are shown.
// Every screen takes them from here so that the whole console says the same thing.
// Unspecified or unknown values read "Not set" (layers: "Unknown").
namespace labels {

namespace epg = veltrum::epg::v1;

QString sourceStateLabel(epg::SourceState state);
VeltrumTone sourceStateTone(epg::SourceState state);

QString modeLabel(epg::ChannelMode mode);
VeltrumTone modeTone(epg::ChannelMode mode);

QString layerLabel(epg::Layer layer);
// CSV has its own purple in both brightnesses; the others take palette roles.
QColor layerColor(epg::Layer layer, const VeltrumPalette& palette);
// The order of the timeline's legend.
const QList<epg::Layer>& legendLayers();

QString sourceUseLabel(epg::SourceUse use);
VeltrumTone sourceUseTone(epg::SourceUse use);

QString revisionStatusLabel(epg::RevisionStatus status);

QString scoutRunStateLabel(epg::ScoutRunState state);
VeltrumTone scoutRunStateTone(epg::ScoutRunState state);

struct Genre {
    QString code;
    QString label;
    friend bool operator==(const Genre&, const Genre&) = default;
};
// The genres pickers offer, in their order; the empty code reads "Not set".
const QList<Genre>& genreNames();
// What a genre picker lists for `current`: the table, plus `current` as its own label
// when it is not one of the table's codes, so an unknown genre stays selectable.
QList<Genre> genreOptions(const QString& current);
// The label of a genre code; an unknown code reads as itself.
QString genreLabel(const QString& code);

// The title to show for a programme: English when it is not blank, else the first
// non-blank title, else "(no title)". Texts come back untrimmed.
QString eventTitle(const google::protobuf::Map<std::string, std::string>& titles);

// What to call a channel, source or anything else with a name and an id: the name, else
// the id.
QString nameOrId(const std::string& name, const std::string& id);

// A revision check's name as what passing means, and as what failing means.
QString checkTitle(const QString& name);
QString checkProblem(const QString& name);

// One line per shown difference between two versions of a programme, in a fixed order;
// empty when nothing shown differs.
QStringList describeChange(const epg::Event& before, const epg::Event& after);

}  // namespace labels
