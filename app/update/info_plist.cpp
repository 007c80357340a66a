/*
 * Reads the top level of an XML property list into a flat table of texts. load() bounds the file
 * and hands its bytes to parse(), which walks key and value pairs; value() then looks them up.
 */
#include "update/info_plist.h"

#include <QFile>
#include <QXmlStreamReader>

namespace {

constexpr qint64 kMaxBytes = 1 << 20;

}  // namespace

std::optional<InfoPlist> InfoPlist::load(const QString& path)
{
    QFile file(path);
    // The size is tested before reading; a file of exactly 1,048,576 bytes still passes.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxBytes)
        return std::nullopt;
    return parse(file.readAll());
}

std::optional<InfoPlist> InfoPlist::parse(const QByteArray& xml)
{
    QXmlStreamReader reader(xml);
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("plist"))
        return std::nullopt;
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("dict"))
        return std::nullopt;

    InfoPlist plist;
    QString key;
    // A repeated key keeps its last value, or none if that last one is a dictionary, array or
    // data.
    while (reader.readNextStartElement()) {
        const QStringView element = reader.name();
        if (element == QLatin1String("key")) {
            key = reader.readElementText();
            continue;
        }
        if (element == QLatin1String("string") || element == QLatin1String("integer")
            || element == QLatin1String("real") || element == QLatin1String("date")) {
            const QString text = reader.readElementText();
            plist.m_values.insert(key, element == QLatin1String("string") ? text : text.trimmed());
        } else if (element == QLatin1String("true") || element == QLatin1String("false")) {
            // A boolean has no text; its element name is the value.
            plist.m_values.insert(key, element.toString());
            reader.skipCurrentElement();
        } else {
            // A dictionary, an array or data: no raw value, and its keys are not ours.
            plist.m_values.remove(key);
            reader.skipCurrentElement();
        }
        // A value without its own key must not overwrite the previous entry.
        key.clear();
    }
    // The loop also ends on malformed XML, so a partial table is refused here.
    if (reader.hasError())
        return std::nullopt;
    return plist;
}

std::optional<QString> InfoPlist::value(const QString& key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    return *it;
}
