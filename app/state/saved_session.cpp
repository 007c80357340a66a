/*
 * Writes the remembered session as JSON and reads it back, giving no session when the text doesn't
 * fit.
 */
#include "state/saved_session.h"

#include <nlohmann/json.hpp>
#include "util/std_string.h"

QByteArray SavedSession::toJson() const
{
    // The ordered type keeps insertion order; plain nlohmann::json would sort the keys and put
    // "identity" first.
    nlohmann::ordered_json json;
    json["username"] = username.toStdString();
    json["token"] = token.toStdString();
    json["identity"] = identity;
    return QByteArray::fromStdString(json.dump());
}

std::optional<SavedSession> SavedSession::fromJson(const QByteArray& text)
{
    // With exceptions off, malformed text gives a discarded value, which the object check below
    // turns away.
    const auto json = nlohmann::json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (!json.is_object())
        return std::nullopt;
    const auto username = json.find("username");
    const auto token = json.find("token");
    if (username == json.end() || !username->is_string() || token == json.end() || !token->is_string())
        return std::nullopt;
    const auto identity = json.find("identity");
    return SavedSession{qstr(username->get<std::string>()), qstr(token->get<std::string>()),
                        identity != json.end() && identity->is_boolean() && identity->get<bool>()};
}
