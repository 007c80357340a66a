/*
 * Formats an endpoint for dialling, with the port in every case, and for the request authority,
 * where port 443 is left out.
 */
#include "api/endpoint.h"

Endpoint::Endpoint(QString host, int port, std::optional<QString> authority)
    : m_host(std::move(host))
    , m_port(port)
    , m_authority(std::move(authority))
{
}

QString Endpoint::text() const
{
    return m_host + QLatin1Char(':') + QString::number(m_port);
}

QString Endpoint::requestAuthority() const
{
    if (m_authority)
        return *m_authority;
    return m_port == 443 ? m_host : text();
}
