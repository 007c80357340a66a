#pragma once

#include <optional>

#include <QString>

#include "update/app_identity.h"
#include "update/release.h"
#include "update/updater.h"

// "Tavrel EPG 1.0.1 is available", or the app's name alone without a release.
QString updateOfferTitle(const AppIdentity& identity, const std::optional<Release>& release);

// What the update is doing: "" when idle, "Checking…", "Downloading… 42%" (rounded half
// away from zero), "Checking the update…", "Restarting…".
QString updateProgressText(UpdatePhase phase, const std::optional<double>& progress);
