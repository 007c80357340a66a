#pragma once

#include <optional>

#include <QHash>
#include <QString>

// The top-level values of an app bundle's Contents/Info.plist (XML property list), read
// as `plutil -extract KEY raw` prints them: strings as they are, integers and reals as
// their text, booleans as "true" or "false". Values that are dictionaries or arrays are
// not raw values and read as absent.
class InfoPlist {
public:
    // None when the file is missing, larger than 1 MiB, or not an XML property list whose
    // root is a dictionary.
    static std::optional<InfoPlist> load(const QString& path);
    static std::optional<InfoPlist> parse(const QByteArray& xml);

    std::optional<QString> value(const QString& key) const;

private:
    QHash<QString, QString> m_values;
};
