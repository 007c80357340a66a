#pragma once

#include <functional>
#include <optional>

#include <QPointer>
#include <QScrollArea>

#include <qcoro/qcorotask.h>

#include "api/wire/scout.h"
#include "api/wire/sources.h"
#include "util/std_string.h"

class CandidateCard;
class Navigation;
class QVBoxLayout;
class ScoutStore;
class SourcesStore;
class VeltrumButton;
class VeltrumLabel;

// What a scout run found for one channel: the run's note, the candidate sources best
// first, each to accept or dismiss (one action at a time), and a way to the channel's
// sources. A notice about a finished action goes to the results tab.
// Its parts carry object names: title, note, empty, openSources and candidate (each card,
// best first).
class CandidatesPanel : public QScrollArea {
    Q_OBJECT
public:
    CandidatesPanel(epg::ScoutChannelResult result, QString channelName, bool canChange, ScoutStore* store,
                    SourcesStore* sources, Navigation* navigation, std::function<void(QString)> onNotice,
                    QWidget* parent = nullptr);

    QString channelId() const { return qstr(m_result.channel_id()); }
    // A newer record of the same channel's result.
    void setResult(epg::ScoutChannelResult result, QString channelName);

private:
    void refresh();
    QCoro::Task<> decide(epg::Proposal proposal, bool accepting);

    epg::ScoutChannelResult m_result;
    QString m_channelName;
    bool m_canChange;
    QPointer<ScoutStore> m_store;
    QPointer<SourcesStore> m_sources;
    QPointer<Navigation> m_navigation;
    std::function<void(QString)> m_onNotice;
    std::optional<QString> m_running;

    VeltrumLabel* m_title;
    VeltrumLabel* m_note;
    VeltrumLabel* m_empty;
    QVBoxLayout* m_cardColumn;
    QList<CandidateCard*> m_cards;
    VeltrumButton* m_openSources;
};
