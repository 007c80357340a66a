#pragma once

// Every message of the protocol, under the short names epg:: and console::. Only the API
// layer needs all of them; stores and screens include the part they use from api/wire/,
// so that a change to one .proto file rebuilds only what uses it.
#include "api/wire/auth.h"
#include "api/wire/audit.h"
#include "api/wire/channels.h"
#include "api/wire/imports.h"
#include "api/wire/patterns.h"
#include "api/wire/revisions.h"
#include "api/wire/schedule.h"
#include "api/wire/scout.h"
#include "api/wire/sources.h"
#include "api/wire/watch.h"
