/*
 * Runs the system's command-line tools as child processes and translates their results. Every
 * method that needs a tool goes through run, which awaits the process so the event loop keeps
 * turning, and reports success only for a normal exit with code 0 within the time limit.
 */
#include "update/bundle_tools_macos.h"

#include <QProcess>

#include <qcoro/qcoroprocess.h>

#include "update/swap_script.h"

namespace {

struct ToolRun {
    bool ok = false;
    QByteArray output;
    QByteArray error;
};

// The arguments are taken by value because the coroutine frame must own them across each co_await;
// the QProcess lives in that frame too.
QCoro::Task<ToolRun> run(QString program, QStringList arguments)
{
    QProcess process;
    QCoro::Task<bool> starting = qCoro(process).start(program, arguments);
    const bool started = co_await std::move(starting);
    if (!started)
        co_return ToolRun{false, {}, process.errorString().toUtf8()};
    // The tools finish in seconds; five minutes cover a large bundle on a slow disk.
    QCoro::Task<bool> finishing = qCoro(process).waitForFinished(std::chrono::minutes(5));
    const bool finished = co_await std::move(finishing);
    ToolRun result;
    result.output = process.readAllStandardOutput();
    result.error = process.readAllStandardError();
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    result.ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    // On a timeout this message replaces whatever the tool wrote to its error output.
    if (!finished) {
        process.kill();
        result.error = program.toUtf8() + " did not finish in time.";
    }
    co_return result;
}

ToolOutcome outcomeOf(const ToolRun& run)
{
    return ToolOutcome{run.ok, run.ok ? QString() : firstLine(run.error)};
}

}  // namespace

QCoro::Task<ToolOutcome> MacBundleTools::unpack(QString archive, QString directory)
{
    QCoro::Task<ToolRun> running =
        run(QStringLiteral("/usr/bin/ditto"), {QStringLiteral("-x"), QStringLiteral("-k"), archive, directory});
    const ToolRun done = co_await std::move(running);
    co_return outcomeOf(done);
}

QCoro::Task<> MacBundleTools::clearQuarantine(QString app)
{
    QCoro::Task<ToolRun> running =
        run(QStringLiteral("/usr/bin/xattr"), {QStringLiteral("-dr"), QStringLiteral("com.apple.quarantine"), app});
    // The result is dropped, so a failed run does not reach the caller.
    co_await std::move(running);
}

QCoro::Task<std::optional<QString>> MacBundleTools::infoValue(QString plist, QString key)
{
    // "-o -" sends the value to standard output, where run collects it; trimming then removes the
    // line end.
    QCoro::Task<ToolRun> running =
        run(QStringLiteral("/usr/bin/plutil"),
            {QStringLiteral("-extract"), key, QStringLiteral("raw"), QStringLiteral("-o"), QStringLiteral("-"), plist});
    const ToolRun done = co_await std::move(running);
    if (!done.ok)
        co_return std::nullopt;
    co_return QString::fromUtf8(done.output).trimmed();
}

QCoro::Task<ToolOutcome> MacBundleTools::verifySignature(QString app)
{
    // "--deep" also checks code nested in the bundle.
    QCoro::Task<ToolRun> running =
        run(QStringLiteral("/usr/bin/codesign"),
            {QStringLiteral("--verify"), QStringLiteral("--deep"), QStringLiteral("--strict"), app});
    const ToolRun done = co_await std::move(running);
    co_return outcomeOf(done);
}

SwapHelper MacBundleTools::swapHelper(const QString&) const
{
    // The system has its own open command, so the opener stays empty.
    return SwapHelper{swapScript(SwapPlatform::macOS), QStringLiteral("/usr/bin/open"), {}};
}
