#pragma once

#include <string>

#include <QString>

// Protobuf keeps text as UTF-8 std::string; the console works in QString.
inline QString qstr(const std::string& text)
{
    return QString::fromStdString(text);
}

inline std::string stdstr(const QString& text)
{
    return text.toStdString();
}
