#pragma once

#include "api/endpoint.h"

// The endpoints this build talks to, fixed by its profile. Only the entry point (and the
// defaults of the production constructors) read them; everything else takes an Endpoint.

// Every epg service.
Endpoint epgEndpoint();
// The console's own AuthService; its certificate names the console's TLS name.
Endpoint consoleEndpoint();
// The central identity service; its certificate names the identity TLS name.
Endpoint identityEndpoint();
