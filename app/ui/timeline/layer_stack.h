#pragma once

#include <QList>
#include <QtGlobal>

#include "api/wire/schedule.h"

// How the layers of a schedule stack: a hand edit (OVERRIDE) over a CSV import over a
// weekly pattern over the feed. What airs in a stretch is the programme of the highest
// layer there, so a lower programme shows only where no higher one covers it, whatever
// order the server listed them in.
class LayerStack {
public:
    // Higher airs over lower; a layer the console does not know sits under the feed.
    static int rank(epg::Layer layer);

    struct Span {
        qint64 start = 0;  // seconds since the epoch
        qint64 end = 0;
    };
    // For each programme (its layer and span, parallel lists), the parts of its span that
    // no programme of a higher layer covers, in time order: the whole span when nothing
    // covers it, nothing when it is covered throughout.
    static QList<QList<Span>> visibleParts(const QList<epg::Layer>& layers, const QList<Span>& spans);
};
