#pragma once

#include <exception>
#include <string>

#include <QString>

// A failure of the self-update (network, download, installation) with one sentence for
// the user.
class UpdateException : public std::exception {
public:
    explicit UpdateException(QString message)
        : m_message(std::move(message))
        , m_what(m_message.toStdString())
    {
    }

    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    QString m_message;
    std::string m_what;
};
