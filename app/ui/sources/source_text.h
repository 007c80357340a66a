#pragma once

#include <QString>

#include "kit/veltrum_tone.h"

namespace veltrum::epg::v1 {
class Source;
}

namespace sources {

namespace epg = veltrum::epg::v1;

// The name a source goes by: its site (its kind when it has no site), then " / " and the
// feed's channel id when it has one.
QString sourceTitle(const epg::Source& source);
// The facts under a source's title, joined by "  |  ": kind, variant, time zone, language
// and days of schedule, each only when set.
QString sourceCaption(const epg::Source& source);
// "70% confident" for 0.696.
QString confidenceText(double confidence);
// Judged on the unrounded value: 0.696 reads 70% but is not yet confident.
VeltrumTone confidenceTone(double confidence);

}  // namespace sources
