#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include "update/bundle_signature.h"

// What a tool reports: success, or the first line of what went wrong.
struct ToolOutcome {
    bool ok = true;
    QString firstLine;
};

// How the swap script is made on this platform: its text, the command it opens a bundle
// with, and, where the platform has no such command, the opener to write at that path.
struct SwapHelper {
    QByteArray script;
    QString openCommand;
    QByteArray opener;
};

// The platform's tools for handling an app bundle, behind one interface so the installer
// reads the same on every platform. macOS runs ditto, xattr, plutil and codesign at their
// fixed paths; Linux unpacks with libarchive, reads Info.plist itself and checks the
// bundle's detached Ed25519 signature.
class BundleTools {
public:
    virtual ~BundleTools() = default;

    // Unpacks the ZIP archive into `directory`, which exists and is empty.
    virtual QCoro::Task<ToolOutcome> unpack(QString archive, QString directory) = 0;
    // Clears the mark that makes a downloaded app ask before its first launch; failures
    // do not matter.
    virtual QCoro::Task<> clearQuarantine(QString app) = 0;
    // A raw value of the property list `plist`; none when it has no such value.
    virtual QCoro::Task<std::optional<QString>> infoValue(QString plist, QString key) = 0;
    // Checks the bundle's code signature.
    virtual QCoro::Task<ToolOutcome> verifySignature(QString app) = 0;
    // The swap script for this platform; `updateDir` is where an opener would go.
    virtual SwapHelper swapHelper(const QString& updateDir) const = 0;
};

// This platform's tools. `trusted` are the keys a bundle signature may be made with where
// the platform has no code signing of its own.
std::unique_ptr<BundleTools> platformBundleTools(BundleSignature::TrustedKeys trusted);

// Tool output as one line: decoded as UTF-8 (malformed bytes replaced), trimmed, up to the
// first line break.
QString firstLine(const QByteArray& output);
