/*
 * Keeps the current section and channel, and passes channel ids to the scout and review sections
 * as one-time requests, stored before the signal so that a listener can take them at once.
 */
#include "state/navigation.h"

void Navigation::go(Section section, std::optional<QString> channelId)
{
    m_section = section;
    if (channelId)
        m_channelId = *channelId;
    emit changed();
}

void Navigation::goScout(QStringList channelIds)
{
    // Read before the move below; with several ids, or none, the current channel stays.
    if (channelIds.size() == 1)
        m_channelId = channelIds.first();
    m_scoutChannelIds = std::move(channelIds);
    m_section = Section::scout;
    emit changed();
}

void Navigation::goReview(QString channelId)
{
    m_reviewChannelId = std::move(channelId);
    m_section = Section::review;
    emit changed();
}

void Navigation::toggleSidebar()
{
    m_sidebarVisible = !m_sidebarVisible;
    emit changed();
}

std::optional<QStringList> Navigation::takeScoutChannelIds()
{
    return std::exchange(m_scoutChannelIds, std::nullopt);
}

std::optional<QString> Navigation::takeReviewChannelId()
{
    return std::exchange(m_reviewChannelId, std::nullopt);
}
