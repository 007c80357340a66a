#pragma once

#include <functional>

#include <QWidget>

#include "api/wire/sources.h"
#include "kit/veltrum_tone.h"

class VeltrumButton;

// One candidate source a scout run proposed for a channel: where it comes from, how
// confident the scout is, who found it and on what evidence, its address, and Accept and
// Dismiss while it is open. The best candidate is framed in the accent colour. Its buttons
// show busy while an action for it runs, and are disabled without a handler.
// Its parts carry object names: accept and dismiss.
class CandidateCard : public QWidget {
    Q_OBJECT
public:
    CandidateCard(const epg::Proposal& proposal, bool best, bool canChange, bool busy, std::function<void()> onAccept,
                  std::function<void()> onDismiss, QWidget* parent = nullptr);

    bool best() const { return m_best; }
    // Its badges in order, with their tones.
    QList<std::pair<QString, VeltrumTone>> badges() const { return m_badges; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_best;
    QList<std::pair<QString, VeltrumTone>> m_badges;
    VeltrumButton* m_accept = nullptr;
    VeltrumButton* m_dismiss = nullptr;
};
