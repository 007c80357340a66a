#pragma once

#include <optional>

#include <QMap>
#include <QPointer>
#include <QScrollArea>

#include <qcoro/qcorotask.h>

#include "api/wire/channels.h"
#include "api/wire/revisions.h"
#include "state/clock.h"

class ChannelsStore;
class ConfirmBar;
class FactRow;
class Navigation;
class QBoxLayout;
class ReadOnlyNote;
class VeltrumBanner;
class VeltrumButton;
class VeltrumLabel;
class VeltrumSegmented;

namespace channels {

// The explanation under the mode control; "" for a mode the console does not know.
QString modeExplanation(epg::ChannelMode mode);
// What a finished fetch reports: the revision it made, or that nothing changed (id 0).
QString fetchMessage(const epg::Revision& revision);
// "1 revision waiting for review", "2 revisions waiting for review".
QString pendingText(int count);
// "1 locked programme where the feed changed", "3 locked programmes …".
QString conflictText(int count);
// The last error, with " (n in a row)" once it failed at least once in a row.
QString lastErrorText(const epg::ChannelHealth& channel);

// The side pane of the channels screen for one channel: its guide health in full, the
// mode with an inline confirmation, "Fetch now", and ways to its timeline, sources,
// review and scouting. Made anew for each channel, so nothing carries over to another;
// it follows the store and shows the channel's newest record while the store has it.
// Its parts carry object names: title, openTimeline, sources, scout, fetch (only for those
// who may change the guide), message, mode, explanation, confirm, readOnly, error, pending
// and conflict.
class Detail : public QScrollArea {
    Q_OBJECT
public:
    Detail(epg::ChannelHealth channel, bool canChange, ChannelsStore* store, Navigation* navigation,
           Clock clock = systemClock(), QWidget* parent = nullptr);

    QString channelId() const;
    const epg::ChannelHealth& channel() const { return m_channel; }
    std::optional<epg::ChannelMode> pendingMode() const { return m_pending; }
    bool busy() const { return m_busy; }
    std::optional<QString> message() const { return m_message; }
    bool messageIsError() const { return m_messageIsError; }

    // What picking a segment of the mode control does.
    void chooseMode(epg::ChannelMode mode);

    FactRow* fact(const QString& label) const { return m_facts.value(label); }

private:
    void refresh();
    void storeChanged();
    QCoro::Task<> changeMode();
    QCoro::Task<> fetchNow();
    FactRow* addFact(QBoxLayout* facts, const QString& label);
    void setFact(const QString& label, const QString& value);

    epg::ChannelHealth m_channel;
    bool m_canChange;
    QPointer<ChannelsStore> m_store;
    Navigation* m_navigation;
    Clock m_clock;

    std::optional<epg::ChannelMode> m_pending;
    bool m_busy = false;
    std::optional<QString> m_message;
    bool m_messageIsError = false;

    VeltrumLabel* m_title = nullptr;
    VeltrumLabel* m_idCaption = nullptr;
    VeltrumButton* m_openTimeline = nullptr;
    VeltrumButton* m_sources = nullptr;
    VeltrumButton* m_scout = nullptr;
    VeltrumButton* m_fetch = nullptr;
    VeltrumBanner* m_messageBanner = nullptr;
    VeltrumSegmented* m_mode = nullptr;
    VeltrumLabel* m_explanation = nullptr;
    ConfirmBar* m_confirm = nullptr;
    ReadOnlyNote* m_readOnly = nullptr;
    QMap<QString, FactRow*> m_facts;
    VeltrumBanner* m_errorBanner = nullptr;
    VeltrumBanner* m_pendingBanner = nullptr;
    VeltrumBanner* m_conflictBanner = nullptr;
};

}  // namespace channels
