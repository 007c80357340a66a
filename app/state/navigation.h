#pragma once

#include <optional>

#include <QObject>
#include <QString>
#include <QStringList>

#include "state/section.h"

// Which section is shown and which channel is selected, plus the hand-over slots the
// scout and review screens take when they are created. Lives as long as the window, so
// the section and channel survive signing out and in again.
class Navigation : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    Section section() const { return m_section; }
    bool sidebarVisible() const { return m_sidebarVisible; }
    const QString& channelId() const { return m_channelId; }
    const std::optional<QStringList>& scoutChannelIds() const { return m_scoutChannelIds; }
    const std::optional<QString>& reviewChannelId() const { return m_reviewChannelId; }

    // Shows `section`; a given channel id becomes the selected channel ("" clears it).
    void go(Section section, std::optional<QString> channelId = std::nullopt);
    // Hands `channelIds` to the scout screen; exactly one id also selects that channel.
    void goScout(QStringList channelIds);
    // Hands `channelId` to the review screen; the selected channel stays.
    void goReview(QString channelId);
    void toggleSidebar();

    // The receiving screen empties its slot when it takes it (no notification).
    std::optional<QStringList> takeScoutChannelIds();
    std::optional<QString> takeReviewChannelId();

signals:
    void changed();

private:
    Section m_section = Section::channels;
    bool m_sidebarVisible = true;
    QString m_channelId;
    std::optional<QStringList> m_scoutChannelIds;
    std::optional<QString> m_reviewChannelId;
};
