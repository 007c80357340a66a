#pragma once

#include <functional>

// Runs `work` on the UI thread, later, through the application object's event queue.
// Safe to call from any thread; dropped when there is no application object (any more).
void postToUiThread(std::function<void()> work);
