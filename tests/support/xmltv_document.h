#pragma once

// xmltvDocument(programmes, channel): programmes as an XMLTV document that the server's
// `admin revise` reads back to the same programmes: start and stop in Manila time, titles
// and synopses per language, genre, episode (zero-based, as XMLTV counts) and rating.
// Tests use it to hand the server a channel's feed with something changed in it.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QXmlStreamWriter>

#include <cstdint>
#include <string_view>

namespace testsupport {

// Manila time as XMLTV writes it: "20261218200000 +0800".
inline QString xmltvTime(int64_t seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds + 8 * 3600, Qt::UTC).toString(QStringLiteral("yyyyMMddHHmmss"))
           + QStringLiteral(" +0800");
}

// `Programmes`: any range of veltrum::epg::v1::Event.
template <typename Programmes>
QByteArray xmltvDocument(const Programmes& programmes, const QString& channel)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("tv"));
    for (const auto& e : programmes) {
        w.writeStartElement(QStringLiteral("programme"));
        w.writeAttribute(QStringLiteral("channel"), channel);
        w.writeAttribute(QStringLiteral("start"), xmltvTime(e.start().seconds()));
        w.writeAttribute(QStringLiteral("stop"), xmltvTime(e.end().seconds()));
        for (const char* element : {"title", "desc"}) {
            const auto& texts = std::string_view(element) == "title" ? e.title() : e.synopsis();
            for (const auto& [lang, text] : texts) {
                w.writeStartElement(QString::fromLatin1(element));
                w.writeAttribute(QStringLiteral("lang"), QString::fromStdString(lang));
                w.writeCharacters(QString::fromStdString(text));
                w.writeEndElement();
            }
        }
        if (!e.genre().empty())
            w.writeTextElement(QStringLiteral("category"), QString::fromStdString(e.genre()));
        if (e.season() > 0 || e.episode() > 0) {
            // An empty part is an unknown number; ours count from one.
            const auto part = [](int n) { return n > 0 ? QString::number(n - 1) : QString(); };
            w.writeStartElement(QStringLiteral("episode-num"));
            w.writeAttribute(QStringLiteral("system"), QStringLiteral("xmltv_ns"));
            w.writeCharacters(part(e.season()) + QLatin1Char('.') + part(e.episode()) + QLatin1Char('.'));
            w.writeEndElement();
        }
        if (!e.rating().empty()) {
            w.writeStartElement(QStringLiteral("rating"));
            w.writeTextElement(QStringLiteral("value"), QString::fromStdString(e.rating()));
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndDocument();
    return out;
}

}  // namespace testsupport
