#pragma once

// The sections of the console, in sidebar and menu order (Ctrl+1 … Ctrl+9).
enum class Section { channels, timeline, review, sources, scout, import, patterns, audit, settings };
