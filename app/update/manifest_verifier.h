#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include "update/manifest.h"

// Checks the signature of an update manifest and reads its payload. Nothing in a manifest
// is looked at before its payload's Ed25519 signature has been verified with a trusted key.
class ManifestVerifier {
public:
    // Key id → base64 of a 32-byte Ed25519 public key.
    explicit ManifestVerifier(QHash<QString, QString> trustedKeys);

    // The one key this build trusts. A build made without a key carries a placeholder
    // instead, and refuses every manifest.
    static ManifestVerifier builtIn();

    // The envelope as served; fails with ManifestException.
    Manifest verify(const QByteArray& text) const;

private:
    QHash<QString, QString> m_trustedKeys;
};
