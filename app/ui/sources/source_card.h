#pragma once

#include <functional>

#include "ui/sources/card_frame.h"
#include "veltrum/epg/v1/sources.pb.h"

class VeltrumButton;

namespace sources {

// One source of a channel: its name and badges, the facts of its feed, and, for people who
// may change the guide, the buttons that make it primary or approve it. The card only
// reports which button was pressed; the pane runs the action and sets the card running.
class SourceCard : public CardFrame {
    Q_OBJECT
public:
    enum class Action { makePrimary, approvePilot, approveProduction };

    SourceCard(veltrum::epg::v1::Source source, bool canChange, std::function<void(Action)> onAction,
               QWidget* parent = nullptr);

    const veltrum::epg::v1::Source& source() const { return m_source; }
    bool canChange() const { return m_canChange; }
    // Puts the buttons that act in the busy state while the card's action runs.
    void setRunning(bool running);

    // Whether the source is approved (or own or hand-made) for `use` already.
    static bool approvedFor(const veltrum::epg::v1::Source& source, veltrum::epg::v1::SourceUse use);

private:
    VeltrumButton* actionButton(const QString& objectName, const QString& label, Action action);

    veltrum::epg::v1::Source m_source;
    bool m_canChange;
    std::function<void(Action)> m_onAction;
    QList<VeltrumButton*> m_actions;
};

}  // namespace sources
