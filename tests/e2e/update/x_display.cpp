/*
 * Runs a private Xvfb server for the lifetime of the object and drives the windows on it through
 * the command-line tools xdotool and import. The constructor reads the display number from the
 * server's standard output, and environment() hands it on as DISPLAY to the tools started here.
 * Each operation runs separate processes and blocks until they finish or time out. Window ids come
 * from windowOf() and go back into picture(), click() and type().
 */
#include "x_display.h"

namespace testsupport {

XDisplay::XDisplay()
{
    // -displayfd: Xvfb picks a free display number and writes it once it accepts clients.
    // -noreset: a console killed while it was the last client must not take the next
    // console's connection down with the server's reset.
    m_server.start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                    QStringLiteral("1440x960x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                    QStringLiteral("-noreset")});
    if (!m_server.waitForStarted(10000))
        return;
    QByteArray out;
    // The number may arrive in pieces, so reading goes on until the newline. Output "99" with a
    // newline gives the name ":99"; no output leaves the name empty.
    while (!out.contains('\n') && m_server.waitForReadyRead(20000))
        out += m_server.readAllStandardOutput();
    bool ok = false;
    const int number = out.trimmed().toInt(&ok);
    if (ok)
        m_name = QStringLiteral(":%1").arg(number);
}

XDisplay::~XDisplay()
{
    if (m_server.state() == QProcess::NotRunning)
        return;
    m_server.terminate();
    m_server.waitForFinished(5000);
}

QProcessEnvironment XDisplay::environment(QProcessEnvironment base) const
{
    base.insert(QStringLiteral("DISPLAY"), m_name);
    base.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return base;
}

QString XDisplay::run(const QString& program, const QStringList& arguments, bool* ok) const
{
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(program, arguments);
    const bool finished = process.waitForFinished(20000);
    // The exit code means something only after a normal exit, so a crash is ruled out first. A
    // timeout or a program that cannot start also gives false.
    if (ok)
        *ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return QString::fromUtf8(process.readAllStandardOutput());
}

qulonglong XDisplay::windowOf(qint64 pid) const
{
    const QStringList ids = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                            QStringLiteral("--pid"), QString::number(pid)})
                                .split(u'\n', Qt::SkipEmptyParts);
    // xdotool prints one id per line and the first is taken; text that is no number also gives 0.
    return ids.isEmpty() ? 0 : ids.first().toULongLong();
}

QImage XDisplay::picture(qulonglong window) const
{
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(QStringLiteral("import"),
                  {QStringLiteral("-window"), QString::number(window), QStringLiteral("png:-")});
    if (!process.waitForFinished(20000) || process.exitCode() != 0)
        return {};
    return QImage::fromData(process.readAllStandardOutput(), "PNG");
}

bool XDisplay::click(qulonglong window, int x, int y) const
{
    bool ok = false;
    run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window), QString::number(x),
         QString::number(y), QStringLiteral("click"), QStringLiteral("1")},
        &ok);
    return ok;
}

bool XDisplay::type(qulonglong window, const QStringList& keys) const
{
    bool ok = false;
    // The keys below are sent without a window id and go to whatever has the focus, so --sync
    // waits until the focus has moved.
    run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window)},
        &ok);
    for (const QString& key : keys) {
        if (!ok)
            break;
        // An entry of a, b between quotes has size 4, and mid(1, 2) yields the text ab. The size
        // check keeps a lone quote from counting as both ends.
        const bool text = key.size() >= 2 && key.startsWith(u'"') && key.endsWith(u'"');
        run(QStringLiteral("xdotool"),
            text ? QStringList{QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"),
                               key.mid(1, key.size() - 2)}
                 : QStringList{QStringLiteral("key"), key},
            &ok);
    }
    return ok;
}

}  // namespace testsupport
