#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

// The session the console remembers between starts.
struct SavedSession {
    QString username;
    QString token;
    bool identity = false;  // the token came from the identity service

    // {"username":…,"token":…,"identity":…} in exactly this member order.
    QByteArray toJson() const;
    // None unless the text is a JSON object whose "username" and "token" are text;
    // "identity" counts only when it is the JSON value true.
    static std::optional<SavedSession> fromJson(const QByteArray& text);

    bool operator==(const SavedSession&) const = default;
};
