#pragma once

#include <functional>
#include <optional>

#include <QMap>
#include <QPointer>
#include <QScrollArea>

#include <qcoro/qcorotask.h>

#include "ui/sources/proposal_card.h"
#include "ui/sources/source_card.h"
#include "veltrum/epg/v1/channels.pb.h"

class ChannelsStore;
class Navigation;
class QVBoxLayout;
class SourcesStore;
class VeltrumBadge;
class VeltrumBanner;
class VeltrumButton;
class VeltrumEmpty;
class VeltrumLabel;
class VeltrumSwitch;

namespace sources {

// The right side of the sources screen for one channel: its sources and the proposals
// scouting found, with the actions on them. Made anew for each channel, so a running
// action or a message never carries over to another; it follows both stores.
class ChannelSources : public QScrollArea {
    Q_OBJECT
public:
    ChannelSources(veltrum::epg::v1::ChannelHealth channel, bool canChange, SourcesStore* store,
                   ChannelsStore* channels, Navigation* navigation, QWidget* parent = nullptr);

    QString channelId() const;
    // The id of the source or proposal whose action runs, if any.
    std::optional<QString> runningId() const { return m_runningId; }
    // What the last finished action said, if the pane shows it.
    std::optional<QString> info() const { return m_info; }

    // Runs one action on a source or proposal: its card is busy meanwhile, success shows
    // `doneText`, and a failure goes to the error or conflict dialog.
    void run(QString id, std::function<QCoro::Task<>()> action, QString doneText);

private:
    void refresh();
    void refreshSources();
    void refreshProposals();
    QCoro::Task<> perform(QString id, std::function<QCoro::Task<>()> action, QString doneText);
    void sourceAction(const veltrum::epg::v1::Source& source, SourceCard::Action action);
    void proposalAction(const veltrum::epg::v1::Proposal& proposal, ProposalCard::Action action);

    veltrum::epg::v1::ChannelHealth m_channel;
    bool m_canChange;
    QPointer<SourcesStore> m_store;
    QPointer<ChannelsStore> m_channels;
    Navigation* m_navigation;
    std::optional<QString> m_runningId;
    std::optional<QString> m_info;

    VeltrumLabel* m_title = nullptr;
    VeltrumBadge* m_modeBadge = nullptr;
    VeltrumBadge* m_stateBadge = nullptr;
    VeltrumBanner* m_infoBanner = nullptr;
    VeltrumBanner* m_errorBanner = nullptr;
    VeltrumEmpty* m_loading = nullptr;
    VeltrumLabel* m_noSources = nullptr;
    QVBoxLayout* m_sourceColumn = nullptr;
    VeltrumSwitch* m_dismissed = nullptr;
    VeltrumLabel* m_noProposals = nullptr;
    QVBoxLayout* m_proposalColumn = nullptr;
    // The cards shown, by id, kept while their record and the right to change stay the same.
    QMap<QString, SourceCard*> m_sourceCards;
    QMap<QString, ProposalCard*> m_proposalCards;
};

}  // namespace sources
