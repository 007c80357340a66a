#pragma once

#include <optional>

#include <QString>

// One gRPC endpoint: where to connect and, when the server's certificate names something
// else, the TLS server name to verify (also sent as the HTTP/2 :authority).
class Endpoint {
public:
    Endpoint(QString host, int port, std::optional<QString> authority = std::nullopt);

    const QString& host() const { return m_host; }
    int port() const { return m_port; }
    const std::optional<QString>& authority() const { return m_authority; }

    // "host:port": what the channel dials.
    QString text() const;

    // The :authority of every request: the authority when given, else the host, with
    // ":port" unless the port is 443.
    QString requestAuthority() const;

    bool operator==(const Endpoint&) const = default;

private:
    QString m_host;
    int m_port;
    std::optional<QString> m_authority;
};
