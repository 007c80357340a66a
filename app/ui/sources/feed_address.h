#pragma once

#include <QString>

namespace sources {

// The host of `text` trimmed and read as a URI; empty when it cannot be read or has none.
QString hostOf(const QString& text);
// Whether `text`, trimmed, is an http or https address with a host: the only kind of
// address a feed is fetched from.
bool isFeedAddress(const QString& text);

}  // namespace sources
