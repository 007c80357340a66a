#pragma once

#include "update/bundle_tools.h"

// The macOS system tools at their fixed paths: ditto unpacks, xattr clears the quarantine
// attribute, plutil reads Info.plist, codesign checks the signature, open(1) opens.
class MacBundleTools : public BundleTools {
public:
    QCoro::Task<ToolOutcome> unpack(QString archive, QString directory) override;
    QCoro::Task<> clearQuarantine(QString app) override;
    QCoro::Task<std::optional<QString>> infoValue(QString plist, QString key) override;
    QCoro::Task<ToolOutcome> verifySignature(QString app) override;
    SwapHelper swapHelper(const QString& updateDir) const override;
};
