#pragma once

// The protocol's messages, under short names. Every store and screen speaks these.
#include "veltrum/console/v1/auth.pb.h"
#include "veltrum/epg/v1/audit.pb.h"
#include "veltrum/epg/v1/channels.pb.h"
#include "veltrum/epg/v1/imports.pb.h"
#include "veltrum/epg/v1/patterns.pb.h"
#include "veltrum/epg/v1/revisions.pb.h"
#include "veltrum/epg/v1/schedule.pb.h"
#include "veltrum/epg/v1/scout.pb.h"
#include "veltrum/epg/v1/sources.pb.h"
#include "veltrum/epg/v1/watch.pb.h"

namespace epg = veltrum::epg::v1;
namespace console = veltrum::console::v1;
