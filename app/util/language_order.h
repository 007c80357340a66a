#pragma once

#include <string>
#include <utility>

#include <QList>
#include <QString>

#include <google/protobuf/map.h>

// Titles and synopses are maps from a language code to text. Protobuf maps keep no order,
// so wherever "the first entry" matters the entries are taken in this fixed order:
// English, Tagalog, Cebuano, then any other codes alphabetically.
QList<std::pair<QString, QString>> languageEntries(const google::protobuf::Map<std::string, std::string>& map);
