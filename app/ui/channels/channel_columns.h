#pragma once

#include <QDateTime>
#include <QList>

#include "api/wire.h"
#include "kit/veltrum_table.h"

// The nine columns of the channels table. `now` is read once per refresh, so every
// "Last fetch" cell of one paint ages against the same instant.
QList<VeltrumColumn<epg::ChannelHealth>> channelColumns(const QDateTime& now);

// A channel's name, or its id when it has none.
QString channelTitle(const epg::ChannelHealth& channel);
