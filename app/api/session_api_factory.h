#pragma once

#include <functional>
#include <memory>

class SessionApi;

// Makes a new facade for each sign-in attempt or restore; the callback is the session
// controller's session-expired handler.
using SessionApiFactory = std::function<std::unique_ptr<SessionApi>(std::function<void()> onExpired)>;
