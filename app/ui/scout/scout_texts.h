#pragma once

#include <optional>

#include <QString>

#include "api/wire/scout.h"
#include "api/wire/sources.h"

// The sentences and parsers of the scout section, kept apart from the widgets.
namespace scout {

// "12", " 12,5 " and "48" are hours; anything that is not a number from 0 to 48 is not.
std::optional<double> parseMinHours(const QString& text);
// A rank is a whole number from 0 up.
std::optional<int> parseRank(const QString& text);
// The host of an http or https address with one, else nothing.
std::optional<QString> feedHost(const QString& address);

// "3 of 7 channels, 4 proposals" and, for a run with the web search, ", 1200 tokens".
QString runCounts(const epg::ScoutRun& run);
// "Started by ana at 2026-11-18 06:00, web search on".
QString runCaption(const epg::ScoutRun& run);
// How far the run has come, from 0 to 1; 0 for a run of no channels.
double runFraction(const epg::ScoutRun& run);

// A candidate's source as "site / feed channel" (its kind when the site is empty).
QString candidateName(const epg::Proposal& proposal);
// "70% confident" (half away from zero); the tone comes from the unrounded value.
QString confidenceText(double confidence);
bool confident(double confidence);
// "Found by catalogue, variant Luzon, Asia/Manila, 7 days".
QString candidateCaption(const epg::Proposal& proposal);

}  // namespace scout
