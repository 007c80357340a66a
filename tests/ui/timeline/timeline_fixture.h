#pragma once

// A small schedule for the timeline's tests and screenshots: the week of Monday
// 16 Nov 2026 (Manila), one programme of each layer, a 5-minute programme, a locked hand
// edit in conflict, a hand edit across midnight and a gap.

#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QWidget>

#include "api/wire.h"
#include "kit/veltrum_text.h"
#include "kit/veltrum_theme.h"
#include "util/int64.h"
#include "util/manila.h"

namespace timelinefixture {

inline QDateTime at(const QString& manilaText)
{
    return *manila::parseManilaDateTime(manilaText);
}

inline epg::Event event(const char* id, epg::Layer layer, const QString& start, const QString& end, const char* title)
{
    epg::Event e;
    e.set_id(id);
    e.set_channel_id("tv1");
    e.set_layer(layer);
    *e.mutable_start() = int64::tsOf(at(start));
    *e.mutable_end() = int64::tsOf(at(end));
    (*e.mutable_title())["en"] = title;
    e.set_version(3);
    return e;
}

inline epg::Gap gap(const QString& start, const QString& end)
{
    epg::Gap g;
    *g.mutable_start() = int64::tsOf(at(start));
    *g.mutable_end() = int64::tsOf(at(end));
    return g;
}

inline QList<epg::Event> events()
{
    QList<epg::Event> list;
    list << event("feed-1", epg::LAYER_FEED, "2026-11-18 06:00", "2026-11-18 07:00", "Morning News")
         << event("weekly-1", epg::LAYER_WEEKLY, "2026-11-18 07:00", "2026-11-18 09:00", "Cartoon Hour")
         << event("csv-1", epg::LAYER_CSV, "2026-11-18 09:00", "2026-11-18 09:05", "Station ID");
    epg::Event locked = event("hand-1", epg::LAYER_OVERRIDE, "2026-11-18 10:00", "2026-11-18 11:00", "Special Report");
    locked.set_locked(true);
    locked.set_conflict(true);
    locked.set_origin("ana");
    list << locked << event("hand-2", epg::LAYER_OVERRIDE, "2026-11-18 23:00", "2026-11-19 01:00", "Late Movie")
         << event("feed-2", epg::LAYER_FEED, "2026-11-17 08:00", "2026-11-17 10:00", "Talk Show")
         << event("feed-3", epg::LAYER_FEED, "2026-11-19 14:00", "2026-11-19 16:30", "Basketball Live");
    return list;
}

inline QList<epg::Gap> gaps()
{
    return {gap("2026-11-18 12:00", "2026-11-18 14:00"), gap("2026-11-17 00:00", "2026-11-17 06:00")};
}

// Wednesday 18 Nov 2026, 10:20 Manila.
inline QDateTime now()
{
    return at("2026-11-18 10:20");
}

// Where screenshots go: $TAVREL_SCREENSHOT_DIR, else screenshots/timeline in the build tree.
inline QString screenshotDir()
{
    QString dir = qEnvironmentVariable("TAVREL_SCREENSHOT_DIR");
    if (dir.isEmpty())
        dir = qEnvironmentVariable("TAVREL_BINARY_DIR", QStringLiteral(".")) + QStringLiteral("/screenshots/timeline");
    QDir().mkpath(dir);
    return dir;
}

inline bool save(QWidget* widget, const QString& name)
{
    return widget->grab().toImage().save(screenshotDir() + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Text really renders: a font without glyphs draws every letter the same width.
inline bool fontsRender()
{
    const QFontMetrics m(VeltrumText::uiFont(13));
    return m.horizontalAdvance(QStringLiteral("iiiiiiiiii")) < m.horizontalAdvance(QStringLiteral("WWWWWWWWWW"));
}

}  // namespace timelinefixture
