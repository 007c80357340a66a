#pragma once

#include <memory>

#include <QDateTime>
#include <QList>

#include "kit/veltrum_table.h"
#include "state/channels_store.h"

// The nine columns of the channels table, whose rows are positions in `snapshot`. `now` is
// read once per refresh, so every "Last fetch" cell of one paint measures its age from the
// same instant. Texts sort by the snapshot's precomputed ranks, which order exactly as the
// table orders texts.
QList<VeltrumColumn<qsizetype>> channelColumns(std::shared_ptr<const ChannelsStore::Snapshot> snapshot,
                                               const QDateTime& now);
