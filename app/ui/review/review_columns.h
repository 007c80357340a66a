#pragma once

#include <functional>

#include <QDateTime>
#include <QList>

#include "api/wire/revisions.h"
#include "kit/veltrum_table.h"

namespace review {

// A channel's display name by id: its name when the channel list knows one, else the id.
using ChannelName = std::function<QString(const QString& channelId)>;

// The six columns of the revision queue; "Created" counts from `now`.
QList<VeltrumColumn<epg::Revision>> revisionColumns(ChannelName channelName, QDateTime now);

}  // namespace review
