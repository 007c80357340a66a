#pragma once

// Channels with just the health fields a test cares about, a store over the fake API that
// answers listChannels with them, and small helpers to drive kit widgets.

#include <algorithm>

#include <QTest>

#include "kit/veltrum_overlay.h"
#include "kit/veltrum_segmented.h"
#include "kit/veltrum_button.h"
#include "state/channels_store.h"
#include "unit/state/fake_api.h"
#include "support/run_task.h"

struct ChannelSpec {
    const char* id;
    const char* name = "";
    epg::ChannelMode mode = epg::CHANNEL_MODE_REVIEW;
    epg::SourceState source = epg::SOURCE_STATE_APPROVED;
    double now = 30;
    int pending = 0;
    const char* error = "";
};

inline epg::ChannelHealth makeChannel(const ChannelSpec& s)
{
    epg::ChannelHealth c;
    c.set_id(s.id);
    c.set_name(s.name);
    c.set_mode(s.mode);
    c.set_source_state(s.source);
    c.set_hours_covered_now(s.now);
    c.set_hours_covered24h(std::min(24.0, s.now));
    c.set_hours_covered7d(s.now);
    c.set_pending_revisions(s.pending);
    c.set_last_error(s.error);
    c.set_version(7);
    return c;
}

inline QList<epg::ChannelHealth> makeChannels(std::initializer_list<ChannelSpec> specs)
{
    QList<epg::ChannelHealth> out;
    for (const auto& s : specs)
        out << makeChannel(s);
    return out;
}

// A store whose listChannels answers with `channels` (changeable between reloads).
struct ChannelsFixture {
    FakeApi api;
    ChannelsStore store{&api};
    QList<epg::ChannelHealth> channels;

    explicit ChannelsFixture(QList<epg::ChannelHealth> list)
        : channels(std::move(list))
    {
        api.responder = [this](FakeCall& call) {
            if (call.name == QLatin1String("listChannels"))
                call.resolve(channels);
        };
    }
    void load() { run(store.reload()); }
};

inline void clickSegment(VeltrumSegmented* control, int index)
{
    QTest::mouseClick(control, Qt::LeftButton, {}, control->segmentRect(index).center());
}

inline VeltrumOverlay* topOverlay(QWidget* window)
{
    const auto open = VeltrumOverlay::openIn(window);
    return open.isEmpty() ? nullptr : open.last();
}

// Clicks the button labelled `label` in the top overlay once its opening transition ended.
inline bool chooseInOverlay(QWidget* window, const QString& label)
{
    VeltrumOverlay* overlay = topOverlay(window);
    if (!overlay)
        return false;
    QTest::qWait(300);
    for (auto* button : overlay->findChildren<VeltrumButton*>()) {
        if (button->label() == label) {
            QTest::mouseClick(button, Qt::LeftButton);
            return true;
        }
    }
    return false;
}

// Clicks row `index` of the open pop-up menu, whose rows share its height evenly.
inline bool chooseMenuRow(QWidget* window, int index, int rows)
{
    VeltrumOverlay* overlay = topOverlay(window);
    if (!overlay)
        return false;
    QWidget* panel = overlay->panel();
    const int rowHeight = (panel->height() - 8) / rows;
    QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(panel->width() / 2, 4 + rowHeight * index + rowHeight / 2));
    return true;
}
