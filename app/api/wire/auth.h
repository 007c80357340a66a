#pragma once

// The protocol's messages for the console's own accounts (User, Role, LoginResponse), as console::….
#include "veltrum/console/v1/auth.pb.h"

namespace console = veltrum::console::v1;
