/*
 * Extracts update hints from call metadata, turning a value that does not parse into an absent
 * field instead of an error. fromMetadata() reads the two build numbers from their own keys; the
 * refusal comes from the status message, which goes through decodeGrpcMessage() and then
 * refusalText().
 */
#include "update/server_signals.h"

namespace {

const QLatin1String kRefusalPrefix("app-update-required:");

std::optional<qint64> integer(const QString& text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "grpc-message" as sent: percent-encoded UTF-8. A malformed escape leaves it as it came.
QString decodeGrpcMessage(const QByteArray& wire)
{
    QByteArray bytes;
    bytes.reserve(wire.size());
    for (qsizetype i = 0; i < wire.size(); ++i) {
        if (wire[i] != '%') {
            bytes.append(wire[i]);
            continue;
        }
        // An escape needs two more bytes. In "%41", i + 2 is 2, below the size 3, so it gives 4 *
        // 16 + 1 = 65, 'A'; "%4" gives -1 twice and the whole input is returned undecoded.
        const int high = i + 2 < wire.size() ? hexDigit(wire[i + 1]) : -1;
        const int low = i + 2 < wire.size() ? hexDigit(wire[i + 2]) : -1;
        if (high < 0 || low < 0)
            return QString::fromUtf8(wire);
        bytes.append(char(high * 16 + low));
        i += 2;
    }
    // UTF-8 is decoded only after every escape, since one character may span several: "%C3%A9" is
    // two bytes but one letter.
    return QString::fromUtf8(bytes);
}

}  // namespace

std::optional<QString> ServerSignals::refusalText(const QString& message)
{
    int start = 0;
    while (start < message.size() && message.at(start).isSpace())
        ++start;
    const QStringView rest = QStringView(message).mid(start);
    if (!rest.startsWith(kRefusalPrefix))
        return std::nullopt;
    return rest.mid(kRefusalPrefix.size()).trimmed().toString();
}

ServerSignals ServerSignals::fromMetadata(const CallMetadata& metadata)
{
    ServerSignals result;
    if (metadata.contains("x-veltrum-app-latest")) {
        const QString latest = QString::fromUtf8(metadata.value("x-veltrum-app-latest")).trimmed();
        const qsizetype plus = latest.lastIndexOf(QLatin1Char('+'));
        // Text is required before the plus: "1.0.1+11" has it at index 5 and gives 11, while "+11"
        // leaves the field empty.
        if (plus > 0)
            result.latestBuild = integer(latest.mid(plus + 1));
    }
    if (metadata.contains("x-veltrum-app-minimum"))
        result.minimumBuild = integer(QString::fromUtf8(metadata.value("x-veltrum-app-minimum")).trimmed());
    if (metadata.value("grpc-status") == "9")
        result.refusal = refusalText(decodeGrpcMessage(metadata.value("grpc-message")));
    return result;
}
