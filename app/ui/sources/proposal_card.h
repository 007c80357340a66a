#pragma once

#include <functional>

#include "ui/sources/card_frame.h"
#include "veltrum/epg/v1/sources.pb.h"

class VeltrumButton;

namespace sources {

// One proposal that scouting made for a channel: the source it proposes, how confident the
// match is, who found it and why. People who may change the guide accept it as a source
// or dismiss it; a dismissed proposal offers nothing.
class ProposalCard : public CardFrame {
    Q_OBJECT
public:
    enum class Action { accept, dismiss };

    ProposalCard(veltrum::epg::v1::Proposal proposal, bool canChange, std::function<void(Action)> onAction,
                 QWidget* parent = nullptr);

    const veltrum::epg::v1::Proposal& proposal() const { return m_proposal; }
    bool canChange() const { return m_canChange; }
    void setRunning(bool running);

private:
    veltrum::epg::v1::Proposal m_proposal;
    bool m_canChange;
    QList<VeltrumButton*> m_actions;
};

}  // namespace sources
