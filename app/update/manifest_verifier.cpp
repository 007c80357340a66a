/*
 * Turns the served bytes into a Manifest once their signature holds. The outer JSON object names a
 * key and carries the payload and signature as base64; verify() picks the trusted key, checks the
 * signature over the decoded payload and then parses those same bytes. The helpers above it report
 * failure by return value, and verify() turns that into a ManifestException.
 */
#include "update/manifest_verifier.h"

#include <memory>

#include <openssl/evp.h>

#include "tavrel_profile.h"
#include "update/manifest_exception.h"

namespace {

using Json = nlohmann::json;

[[noreturn]] void fail(const QString& message)
{
    throw ManifestException(message);
}

// The value must be a JSON integer: for schema 1, both 1.0 and "1" are refused.
bool isInteger(const Json& object, const char* key, qint64 value)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_number_integer() && it->get<qint64>() == value;
}

bool isString(const Json& object, const char* key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string();
}

// The field must have passed isString() first; at() and get() throw the JSON library's own
// exceptions otherwise.
QByteArray stringOf(const Json& object, const char* key)
{
    return QByteArray::fromStdString(object.at(key).get<std::string>());
}

std::optional<QByteArray> fromBase64(const QByteArray& text)
{
    // Stops at the first invalid character; the default decoding would skip it and carry on.
    auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

bool ed25519Verifies(const QByteArray& key, const QByteArray& signature, const QByteArray& message)
{
    // The smart pointers free the OpenSSL objects on each return path. A key of the wrong length
    // gives null here.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                                    size_t(key.size())),
        EVP_PKEY_free);
    if (!pkey)
        return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // Ed25519 does its own hashing, so no digest is named; OpenSSL requires that to be null.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
        return false;
    // Success is exactly 1: a mismatch gives 0 and other errors may be negative, which a plain
    // truth test would accept.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            size_t(signature.size()), reinterpret_cast<const unsigned char*>(message.constData()),
                            size_t(message.size()))
           == 1;
}

}  // namespace

ManifestVerifier::ManifestVerifier(QHash<QString, QString> trustedKeys)
    : m_trustedKeys(std::move(trustedKeys))
{
}

ManifestVerifier ManifestVerifier::builtIn()
{
    using namespace tavrel::profile;
    return ManifestVerifier({{QString::fromUtf8(kUpdateKeyId), QString::fromUtf8(kUpdatePublicKey)}});
}

Manifest ManifestVerifier::verify(const QByteArray& text) const
{
    // With exceptions turned off, bad input gives a discarded value, so callers see a
    // ManifestException and not a parser error.
    const Json envelope = Json::parse(text.begin(), text.end(), nullptr, false);
    if (envelope.is_discarded())
        fail(QStringLiteral("The update manifest is not valid JSON."));
    if (!envelope.is_object())
        fail(QStringLiteral("The update manifest is not an object."));
    if (!isInteger(envelope, "schema", 1))
        fail(QStringLiteral("The update manifest has an unknown schema."));
    if (!isString(envelope, "key_id") || !isString(envelope, "payload") || !isString(envelope, "sig"))
        fail(QStringLiteral("The update manifest is incomplete."));

    // The key id lies outside the signed payload. It merely selects among the keys already trusted
    // and cannot introduce a new one.
    const QString keyId = QString::fromUtf8(stringOf(envelope, "key_id"));
    const auto trusted = m_trustedKeys.constFind(keyId);
    if (trusted == m_trustedKeys.constEnd())
        fail(QStringLiteral("The update manifest is signed with an unknown key (%1).").arg(keyId));
    // builtIn() stores the placeholder like a real key, so it is caught here, before any decoding,
    // with a message of its own.
    if (*trusted == QLatin1String(tavrel::profile::kUpdateKeyPlaceholder))
        fail(QStringLiteral("The update signing key is not configured in this build; updates are refused."));

    const auto key = fromBase64(trusted->toLatin1());
    // Each decoding runs if the one before it succeeded, so the single test below covers all
    // three.
    const auto signature = key ? fromBase64(stringOf(envelope, "sig")) : std::nullopt;
    const auto payload = signature ? fromBase64(stringOf(envelope, "payload")) : std::nullopt;
    if (!key || !signature || !payload)
        fail(QStringLiteral("The update manifest is not valid base64."));
    // The raw sizes are fixed by Ed25519: 32 bytes for a public key, 64 for a signature.
    if (key->size() != 32)
        fail(QStringLiteral("The trusted key %1 is not 32 bytes.").arg(keyId));
    if (signature->size() != 64)
        fail(QStringLiteral("The update signature has the wrong length."));
    // The signature covers the decoded payload bytes, not their base64 text. Parsing must stay
    // below this line.
    if (!ed25519Verifies(*key, *signature, *payload))
        fail(QStringLiteral("The update manifest signature is wrong; it was not trusted."));

    // The parser refuses malformed UTF-8 as it refuses any other bad input.
    const Json body = Json::parse(payload->begin(), payload->end(), nullptr, false);
    if (body.is_discarded())
        fail(QStringLiteral("The update payload is not valid JSON."));
    if (!body.is_object())
        fail(QStringLiteral("The update payload is not an object."));
    // The outer schema number is not signed, so the payload states its own.
    if (!isInteger(body, "schema", 1))
        fail(QStringLiteral("The update payload has an unknown schema."));
    const auto seq = body.find("seq");
    const auto apps = body.find("apps");
    if (seq == body.end() || !seq->is_number_integer() || apps == body.end() || !apps->is_object())
        fail(QStringLiteral("The update payload is incomplete."));
    // The table is copied, as `body` ends with this function. Its entries are not examined here,
    // and `seq` is not compared with an earlier one.
    return Manifest{seq->get<qint64>(), *apps};
}
