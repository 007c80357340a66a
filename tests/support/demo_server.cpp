/*
 * Runs the server executable as a child process for tests. The constructor does the work needed
 * once, making the certificates and picking a port per listener, and start() reuses both at each
 * launch. start() then collects standard output until the ready line and hands it to
 * readSecrets(). stop() ends the process but leaves the temporary directory, so a later start()
 * finds the same data. admin() runs a separate short-lived process on that data directory.
 */
#include "support/demo_server.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>

#ifdef Q_OS_LINUX
#include <csignal>

#include <sys/prctl.h>
#endif

#include "auth/totp.h"
#include "support/free_port.h"
#include "tavrel_profile.h"

namespace testsupport {

namespace {
// Each name is both a key of m_ports and, behind two dashes, a flag of the serve command, so the
// endpoint methods must spell them the same way.
const QStringList kListeners{QStringLiteral("epg"), QStringLiteral("console"), QStringLiteral("identity")};
}

DemoServer::DemoServer(QStringList extraArguments)
    : m_path(qEnvironmentVariable("TAVREL_SERVER"))
    , m_extraArguments(std::move(extraArguments))
{
    if (m_path.isEmpty()) {
        m_error = QStringLiteral("TAVREL_SERVER is not set");
        return;
    }
    // execute() blocks until the command ends and gives a negative number when it cannot start or
    // crashes, so the one test covers those cases too.
    if (QProcess::execute(m_path, {QStringLiteral("pki"), QStringLiteral("--out"), pkiDir()}) != 0) {
        m_error = QStringLiteral("tavrel-epg-server pki failed");
        return;
    }
    QFile ca(pkiDir() + QStringLiteral("/ca.crt"));
    if (ca.open(QIODevice::ReadOnly))
        m_ca = ca.readAll();
    for (const QString& name : kListeners)
        m_ports[name] = freeLoopbackPort();
    // The server's log goes to the test's own error output, where ctest shows it on failure.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
#ifdef Q_OS_LINUX
    // A test that crashes never runs this object's destructor; the server must not outlive
    // it, or it keeps the test's output open and ctest waits for it forever.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
#endif
}

DemoServer::~DemoServer()
{
    // The process must be gone before m_dir is destroyed, which removes the data it works on.
    stop();
}

bool DemoServer::start(int timeoutMs)
{
    // An error without a CA comes from the constructor and is final. With a CA loaded, the error
    // is from an earlier start() and a new attempt may clear it.
    if (!m_error.isEmpty() && m_ca.isEmpty())
        return false;
    m_error.clear();
    // No periodic fetch: nothing changes under a test but what it does itself.
    QStringList args{QStringLiteral("serve"),         QStringLiteral("--demo"),
                     QStringLiteral("--data"),        dataDir(),
                     QStringLiteral("--certs"),       pkiDir(),
                     QStringLiteral("--fetch-every"), QStringLiteral("0")};
    for (const QString& name : kListeners)
        args << QStringLiteral("--") + name << QStringLiteral("127.0.0.1:%1").arg(m_ports.value(name));
    m_process.start(m_path, args + m_extraArguments);
    if (!m_process.waitForStarted()) {
        m_error = QStringLiteral("could not start %1: %2").arg(m_path, m_process.errorString());
        return false;
    }
    // Only a whole line counts: "already" does not match, nor does "ready" before its newline has
    // arrived.
    static const QRegularExpression ready(QStringLiteral("(^|\\n)ready\\n"));
    QString out;
    const QDeadlineTimer deadline(timeoutMs);
    while (!out.contains(ready)) {
        // A server that exits early ends the wait at once instead of using up the timeout.
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning) {
            m_error = QStringLiteral("the server did not become ready; it printed:\n") + out;
            stop();
            return false;
        }
        m_process.waitForReadyRead(100);
        out += QString::fromUtf8(m_process.readAllStandardOutput());
    }
    // Entries are added or overwritten, not cleared, so secrets from an earlier start stay when a
    // restart prints none.
    readSecrets(out);
    m_startOutput = out;
    return true;
}

void DemoServer::stop()
{
    if (!running())
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(15000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

void DemoServer::readSecrets(const QString& out)
{
    // A line such as "  console  owner  TOTP secret ABC123" stores ABC123 under owner in
    // m_consoleSecrets; lines that do not start with white space are passed over.
    static const QRegularExpression line(
        QStringLiteral("^\\s+(console|identity)\\s+(\\S+)\\s.*(?:TOTP secret|second factor secret) (\\w+)"),
        QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(out); it.hasNext();) {
        const auto m = it.next();
        (m.captured(1) == QLatin1String("console") ? m_consoleSecrets : m_identitySecrets)[m.captured(2)] =
            m.captured(3);
    }
}

Endpoint DemoServer::epg() const
{
    return Endpoint(QStringLiteral("localhost"), m_ports.value(QStringLiteral("epg")));
}

Endpoint DemoServer::console() const
{
    return Endpoint(QStringLiteral("localhost"), m_ports.value(QStringLiteral("console")),
                    QString::fromLatin1(tavrel::profile::kConsoleName));
}

Endpoint DemoServer::identity() const
{
    return Endpoint(QStringLiteral("localhost"), m_ports.value(QStringLiteral("identity")),
                    QString::fromLatin1(tavrel::profile::kIdentityName));
}

QString DemoServer::dataDir() const
{
    return m_dir.filePath(QStringLiteral("data"));
}

QString DemoServer::pkiDir() const
{
    return m_dir.filePath(QStringLiteral("pki"));
}

QString DemoServer::codeNow(const QString& secret)
{
    return QString::fromStdString(tavrel::server::totp::code(secret.toStdString(), QDateTime::currentSecsSinceEpoch()));
}

int DemoServer::admin(const QStringList& args, QString* output, const QByteArray& input) const
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(m_path, QStringList{QStringLiteral("admin"), QStringLiteral("--data"), dataDir()} + args);
    if (!process.waitForStarted())
        return -1;
    if (!input.isEmpty())
        process.write(input);
    // Ends the command's standard input, even when nothing was written; a command that reads to
    // the end would otherwise wait until the timeout.
    process.closeWriteChannel();
    const bool finished = process.waitForFinished(30000);
    // Read before the timeout is handled, so a command that hung still hands over what it printed.
    if (output)
        *output = QString::fromUtf8(process.readAll());
    if (!finished) {
        process.kill();
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

}  // namespace testsupport
