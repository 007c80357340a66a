#pragma once

#include <optional>

#include <QByteArray>
#include <QMap>
#include <QString>

// The detached Ed25519 signature of an app bundle on platforms without code signing.
//
// The signed text lists every entry below the bundle folder except the signature file, one
// line each, sorted by path (the name's bytes, "/" between components), the path last:
//   D <path>                       a folder
//   F <x|-> <sha256 hex> <path>    a file, executable by its owner or not, and its digest
//   L <target> <path>              a symbolic link and where it points (percent-encoded)
// The signature file, Contents/bundle-signature.json, holds {"schema": 1, "key_id": …,
// "listing": the text, "sig": base64 of the 64-byte signature over the text's bytes}.
// Keeping the listing beside the signature lets a failed check name the file that differs.
namespace BundleSignature {

inline constexpr const char* kFile = "Contents/bundle-signature.json";

// Trusted keys: key id → base64 text of a 32-byte Ed25519 public key.
using TrustedKeys = QMap<QString, QString>;

// The listing of the bundle at `app` as it is now, or none with `error` set when an entry
// cannot be listed (a special file, a line break in a name, an unreadable file).
std::optional<QByteArray> listing(const QString& app, QString* error);

// Signs the bundle at `app` with the PEM Ed25519 private key and writes the signature
// file. Returns what went wrong, or none.
std::optional<QString> sign(const QString& app, const QString& keyId, const QByteArray& privateKeyPem);

// Checks the bundle at `app` against its signature file. Returns the first line of what
// is wrong ("the bundle is not signed.", "Contents/lib/x.so was changed after signing."),
// or none when the signature is good and every entry is as signed.
std::optional<QString> verify(const QString& app, const TrustedKeys& trusted);

}  // namespace BundleSignature
