/*
 * Wraps a manifest payload in a signed JSON envelope and derives the public key that matches the
 * signing key. Both functions load the key through readEd25519(), so a wrong PEM throws before
 * anything is signed or exported. The OpenSSL objects are held by unique_ptr with their own free
 * functions, which releases them on the throwing paths too.
 */
#include "update/sign_manifest.h"

#include <memory>
#include <stdexcept>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <nlohmann/json.hpp>

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

Key readEd25519(const QByteArray& pem)
{
    // The BIO reads the bytes of pem in place, so pem has to outlive it.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())), BIO_free);
    Key key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr, EVP_PKEY_free);
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        throw std::invalid_argument("not an Ed25519 private key in PEM");
    return key;
}

}  // namespace

QByteArray signManifest(const QByteArray& payload, const QByteArray& privateKeyPem, const QString& keyId)
{
    Key key = readEd25519(privateKeyPem);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // An Ed25519 signature has 64 bytes; length goes in as the capacity and comes back as the size
    // written.
    QByteArray signature(64, '\0');
    size_t length = size_t(signature.size());
    // No digest is named because Ed25519 does its own hashing, and the payload is signed in one
    // call.
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1
        || EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                          reinterpret_cast<const unsigned char*>(payload.constData()), size_t(payload.size()))
               != 1)
        throw std::runtime_error("signing the manifest failed");
    signature.resize(qsizetype(length));

    // ordered_json keeps the keys in the order they are added here.
    nlohmann::ordered_json envelope;
    envelope["schema"] = 1;
    envelope["key_id"] = keyId.toStdString();
    envelope["payload"] = payload.toBase64().toStdString();
    envelope["sig"] = signature.toBase64().toStdString();
    return QByteArray::fromStdString(envelope.dump(2));
}

QByteArray manifestPublicKey(const QByteArray& privateKeyPem)
{
    Key key = readEd25519(privateKeyPem);
    QByteArray raw(32, '\0');
    size_t length = size_t(raw.size());
    if (EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char*>(raw.data()), &length) != 1)
        throw std::runtime_error("reading the public key failed");
    raw.resize(qsizetype(length));
    return raw.toBase64();
}
