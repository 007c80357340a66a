/*
 * Handles bundles inside the process instead of through external tools. Unpacking and signature
 * checking block, so each runs on a worker thread while the coroutine waits, and its optional
 * failure text becomes a ToolOutcome.
 */
#include "update/bundle_tools_linux.h"

#include "update/archive_unpack.h"
#include "update/info_plist.h"
#include "update/swap_script.h"
#include "update/worker_thread.h"

namespace {

ToolOutcome outcomeOf(const std::optional<QString>& failure)
{
    return failure ? ToolOutcome{false, *failure} : ToolOutcome{};
}

}  // namespace

LinuxBundleTools::LinuxBundleTools(BundleSignature::TrustedKeys trusted)
    : m_trusted(std::move(trusted))
{
}

QCoro::Task<ToolOutcome> LinuxBundleTools::unpack(QString archive, QString directory)
{
    // The lambda holds its own copies of both paths for use on the other thread.
    QCoro::Task<std::optional<QString>> unpacking =
        runOnWorkerThread([archive, directory] { return unpackArchive(archive, directory); });
    const std::optional<QString> failure = co_await std::move(unpacking);
    co_return outcomeOf(failure);
}

QCoro::Task<> LinuxBundleTools::clearQuarantine(QString)
{
    // Linux marks no downloaded file.
    co_return;
}

QCoro::Task<std::optional<QString>> LinuxBundleTools::infoValue(QString plist, QString key)
{
    // Loads on the calling thread; a file that cannot be loaded gives none.
    const std::optional<InfoPlist> info = InfoPlist::load(plist);
    co_return info ? info->value(key) : std::nullopt;
}

QCoro::Task<ToolOutcome> LinuxBundleTools::verifySignature(QString app)
{
    // Copying the keys means the worker does not reach into this object.
    QCoro::Task<std::optional<QString>> verifying =
        runOnWorkerThread([app, trusted = m_trusted] { return BundleSignature::verify(app, trusted); });
    const std::optional<QString> failure = co_await std::move(verifying);
    co_return outcomeOf(failure);
}

SwapHelper LinuxBundleTools::swapHelper(const QString& updateDir) const
{
    // The opener text has to be written to this open.sh path before the script can use it.
    return SwapHelper{swapScript(SwapPlatform::gnuLinux), updateDir + QStringLiteral("/open.sh"), bundleOpener()};
}
