#pragma once

#include "update/bundle_tools.h"

// Linux has none of the macOS tools: archives are unpacked with libarchive, Info.plist is
// read by InfoPlist, and a bundle carries a detached Ed25519 signature (BundleSignature)
// made with one of the trusted update keys. The swap script copies with cp and opens a
// bundle by starting its program.
class LinuxBundleTools : public BundleTools {
public:
    explicit LinuxBundleTools(BundleSignature::TrustedKeys trusted);

    QCoro::Task<ToolOutcome> unpack(QString archive, QString directory) override;
    QCoro::Task<> clearQuarantine(QString app) override;
    QCoro::Task<std::optional<QString>> infoValue(QString plist, QString key) override;
    QCoro::Task<ToolOutcome> verifySignature(QString app) override;
    SwapHelper swapHelper(const QString& updateDir) const override;

private:
    BundleSignature::TrustedKeys m_trusted;
};
