#pragma once

#include <QString>

#include "api/wire/schedule.h"

// One block as a day column draws it: a programme, or the part of it that no programme of
// a higher layer covers.
struct DayBlock {
    int event = -1;  // index in the window's programmes
    QString title;
    QString times;  // "06:00 - 07:00", the programme's real start and end even when clipped
    qint64 startSecs = 0;
    qint64 endSecs = 0;
    qreal top = 0;
    qreal height = 0;
    epg::Layer layer = epg::LAYER_UNSPECIFIED;
    bool locked = false;
    bool conflict = false;
    bool showsTimes = false;
    bool focused = false;
    // A sliver of a covered programme too thin for its title: drawn as a marker only.
    bool slim = false;

    // Two blocks that look the same need no repaint.
    bool looksLike(const DayBlock& o) const
    {
        return top == o.top && height == o.height && layer == o.layer && locked == o.locked && conflict == o.conflict
               && focused == o.focused && showsTimes == o.showsTimes && slim == o.slim && title == o.title
               && times == o.times;
    }
};
