#pragma once

#include <QByteArray>
#include <QString>

// Signs an update manifest for release: returns the envelope
// {"schema": 1, "key_id": keyId, "payload": base64(payload), "sig": base64(Ed25519 over payload)}
// that the console verifies. `privateKeyPem` is an Ed25519 private key in PEM (PKCS#8), as
// the development key in build/update-key/update-signing.key. Throws std::invalid_argument
// when the key is not one. Not part of the console: linked by the release tooling and tests.
QByteArray signManifest(const QByteArray& payload, const QByteArray& privateKeyPem, const QString& keyId);

// The base64 of the 32-byte public key of `privateKeyPem`, as a console trusts it.
QByteArray manifestPublicKey(const QByteArray& privateKeyPem);
