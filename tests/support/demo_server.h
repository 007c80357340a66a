#pragma once

// DemoServer: the real tavrel-epg-server with its demo data, on loopback ports chosen once
// per object, with a fresh data directory and a development PKI of its own. It can be
// stopped and started again on the same ports and data, as an operator would restart it,
// and runs the server's admin commands against the same data.

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "api/endpoint.h"

namespace testsupport {

class DemoServer {
public:
    static inline const QString password = QStringLiteral("demo-pass-2026");

    // Makes the PKI and picks the ports; call start() to run it. The server's path comes
    // from TAVREL_SERVER (tests declared with SERVER get it). `extraArguments` go after
    // the serve flags this object sets.
    explicit DemoServer(QStringList extraArguments = {});
    ~DemoServer();
    DemoServer(const DemoServer&) = delete;
    DemoServer& operator=(const DemoServer&) = delete;

    // Starts (or starts again) and waits for "ready". False, with error(), when the
    // server did not come up within `timeoutMs`.
    bool start(int timeoutMs = 60000);
    // SIGTERM and wait; the data stays.
    void stop();
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    const QString& error() const { return m_error; }
    // What the server printed on its standard output up to "ready".
    const QString& startOutput() const { return m_startOutput; }

    Endpoint epg() const;
    Endpoint console() const;
    Endpoint identity() const;
    const QByteArray& ca() const { return m_ca; }
    QString dataDir() const;
    QString pkiDir() const;

    // The second-factor secrets the server printed for its demo accounts ("console
    // totp", "identity <person>"); empty when it printed none.
    QString consoleSecret(const QString& user) const { return m_consoleSecrets.value(user); }
    QString identitySecret(const QString& person) const { return m_identitySecrets.value(person); }
    // The six-digit code for a secret at this moment.
    static QString codeNow(const QString& secret);

    // Runs `tavrel-epg-server admin --data DIR <args…>` with `input` on its standard input;
    // returns the exit code (-1 when it did not finish) and its output in `output`.
    int admin(const QStringList& args, QString* output = nullptr, const QByteArray& input = {}) const;

private:
    void readSecrets(const QString& out);

    QString m_path;
    QStringList m_extraArguments;
    QString m_startOutput;
    QTemporaryDir m_dir;
    QProcess m_process;
    QMap<QString, int> m_ports;
    QMap<QString, QString> m_consoleSecrets;
    QMap<QString, QString> m_identitySecrets;
    QByteArray m_ca;
    QString m_error;
};

}  // namespace testsupport
