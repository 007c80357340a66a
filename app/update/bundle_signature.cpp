/*
 * Reduces a bundle to one canonical text, signs that text, and later checks a bundle against it.
 * Both sign and verify build the text with listing, so a change to its line format or order makes
 * bundles signed earlier fail. verify first checks the signature over the stored listing, then
 * rebuilds the listing from disk and compares the bytes. Only when they differ does it compare
 * line by line to find a path to name.
 */
#include "update/bundle_signature.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <system_error>
#include <vector>

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include "util/std_string.h"

namespace fs = std::filesystem;

namespace BundleSignature {

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// Hashes by reading through the device, so a large library is not loaded whole. The hex digest
// holds no space and therefore fills exactly one field of a listing line. None means the file
// could not be opened or read to its end.
std::optional<QByteArray> fileDigest(const fs::path& path)
{
    QFile file(QFile::decodeName(QByteArray::fromStdString(path.string())));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return std::nullopt;
    return hash.result().toHex();
}

// Strict decoding: a malformed character gives none instead of being skipped. Empty text decodes
// to an empty array, which the callers' length checks turn away.
std::optional<QByteArray> decodeBase64(const QString& text)
{
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

bool verifyEd25519(const QByteArray& publicKey, const QByteArray& signature, const QByteArray& message)
{
    Key key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                        reinterpret_cast<const unsigned char*>(publicKey.constData()),
                                        size_t(publicKey.size())),
            EVP_PKEY_free);
    DigestContext context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // The digest argument stays null because Ed25519 does its own hashing; OpenSSL refuses a
    // separate digest here.
    if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Only 1 means a match. OpenSSL returns 0 for a wrong signature and may return a negative
    // value for other errors, so the result must not be used as a plain truth value.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            size_t(signature.size()), reinterpret_cast<const unsigned char*>(message.constData()),
                            size_t(message.size()))
           == 1;
}

std::optional<QByteArray> signEd25519(const QByteArray& privateKeyPem, const QByteArray& message)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> pem(BIO_new_mem_buf(privateKeyPem.constData(), int(privateKeyPem.size())),
                                                  BIO_free);
    Key key(pem ? PEM_read_bio_PrivateKey(pem.get(), nullptr, nullptr, nullptr) : nullptr, EVP_PKEY_free);
    DigestContext context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // The PEM reader also accepts other key kinds, such as RSA, so the type is checked before
    // signing; verify can only use Ed25519.
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519 || !context
        || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return std::nullopt;
    QByteArray signature(64, '\0');
    // Goes in as the room in the buffer and comes back as the number of bytes written.
    size_t length = size_t(signature.size());
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size()))
        != 1)
        return std::nullopt;
    signature.resize(qsizetype(length));
    return signature;
}

// The path a listing line names: what follows its fixed fields.
QByteArray pathOfLine(const QByteArray& line)
{
    // Counts the spaces to skip before the path. "D Contents/lib" skips one and gives
    // "Contents/lib"; "F x <digest> Contents/a b" skips three and gives "Contents/a b", since
    // spaces inside the path are left alone. An empty line has no space, so indexOf gives -1, the
    // position becomes 0 and the path is empty.
    const int fields = line.startsWith("F ") ? 3 : line.startsWith("L ") ? 2 : 1;
    qsizetype at = 0;
    for (int i = 0; i < fields && at >= 0; ++i)
        at = line.indexOf(' ', at) + 1;
    return at > 0 ? line.mid(at) : QByteArray();
}

QString describe(const QByteArray& path, const char* what)
{
    return QString::fromUtf8(path) + QLatin1String(what);
}

}  // namespace

std::optional<QByteArray> listing(const QString& app, QString* error)
{
    const fs::path root(QFile::encodeName(app).toStdString());
    std::vector<std::string> lines;
    std::error_code ec;
    // The error code overloads keep file system errors from being thrown. The iterator does not
    // follow links to folders, so what lies behind a link is not listed.
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string path = it->path().lexically_relative(root).generic_string();
        // sign writes this file after taking the listing, so including it would make the signed
        // text differ from the finished bundle.
        if (path == kFile)
            continue;
        // Lines are separated by line breaks, so such a name would read as two entries.
        if (path.find('\n') != std::string::npos) {
            *error = QStringLiteral("a name in the bundle holds a line break.");
            return std::nullopt;
        }
        // Looks at the entry itself: a link is recorded as a link with its target, not as the file
        // it leads to.
        const fs::file_status status = it->symlink_status(ec);
        if (ec)
            break;
        switch (status.type()) {
        case fs::file_type::directory:
            lines.push_back("D " + path);
            break;
        case fs::file_type::symlink:
            // Percent-encoding turns a space in the target into "%20", so the target stays one
            // field and pathOfLine still finds the path after the second space.
            lines.push_back(
                "L "
                + QByteArray::fromStdString(fs::read_symlink(it->path(), ec).string()).toPercentEncoding().toStdString()
                + " " + path);
            break;
        case fs::file_type::regular: {
            const auto digest = fileDigest(it->path());
            if (!digest) {
                *error = qstr(path) + QStringLiteral(" cannot be read.");
                return std::nullopt;
            }
            // Only the owner's execute bit enters the text; a change to the other permission bits
            // leaves the listing the same.
            const bool executable = (status.permissions() & fs::perms::owner_exec) != fs::perms::none;
            lines.push_back(std::string(executable ? "F x " : "F - ") + digest->toStdString() + " " + path);
            break;
        }
        default:
            *error = qstr(path) + QStringLiteral(" is not a file, folder or link.");
            return std::nullopt;
        }
    }
    if (ec) {
        *error = QStringLiteral("the bundle cannot be read (%1).").arg(qstr(ec.message()));
        return std::nullopt;
    }
    QList<QByteArray> sorted;
    for (const std::string& line : lines)
        sorted << QByteArray::fromStdString(line);
    // Directory order is unspecified, so sorting is what makes two listings of equal bundles
    // equal. The key is the path, not the line: "F - <digest> a" comes before "D b", though "D"
    // sorts before "F".
    std::sort(sorted.begin(), sorted.end(),
              [](const QByteArray& a, const QByteArray& b) { return pathOfLine(a) < pathOfLine(b); });
    QByteArray text;
    for (const QByteArray& line : sorted)
        text += line + '\n';
    return text;
}

std::optional<QString> sign(const QString& app, const QString& keyId, const QByteArray& privateKeyPem)
{
    QString error;
    const std::optional<QByteArray> text = listing(app, &error);
    if (!text)
        return error;
    const std::optional<QByteArray> signature = signEd25519(privateKeyPem, *text);
    if (!signature)
        return QStringLiteral("the signing key is not a PEM Ed25519 private key.");
    QJsonObject document{{QStringLiteral("schema"), 1},
                         {QStringLiteral("key_id"), keyId},
                         {QStringLiteral("listing"), QString::fromUtf8(*text)},
                         {QStringLiteral("sig"), QString::fromLatin1(signature->toBase64())}};
    // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves an
    // earlier signature file in place. The listing is already taken, so the temporary file is not
    // in it. The Contents folder must exist.
    QSaveFile file(app + QLatin1Char('/') + QLatin1String(kFile));
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(document).toJson()) < 0 || !file.commit())
        return QStringLiteral("the signature file cannot be written (%1).").arg(file.errorString());
    return std::nullopt;
}

std::optional<QString> verify(const QString& app, const TrustedKeys& trusted)
{
    QFile file(app + QLatin1Char('/') + QLatin1String(kFile));
    if (!file.exists())
        return QStringLiteral("the bundle is not signed.");
    QJsonParseError parseError;
    // Reads at most 16 << 20 = 16777216 bytes. A file that cannot be opened gives an empty
    // document and ends in the same "not readable" message as malformed JSON.
    const QJsonDocument document =
        file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.read(16 << 20), &parseError) : QJsonDocument();
    const QJsonObject object = document.object();
    const QJsonValue schema = object.value(QStringLiteral("schema"));
    const QString keyId = object.value(QStringLiteral("key_id")).toString();
    const QJsonValue listingValue = object.value(QStringLiteral("listing"));
    const QJsonValue sigValue = object.value(QStringLiteral("sig"));
    if (!document.isObject() || schema != QJsonValue(1) || !listingValue.isString() || !sigValue.isString())
        return QStringLiteral("the bundle's signature file is not readable.");

    // The file only names a key; the key's bytes come from the caller's map, so an id outside that
    // map ends the check.
    const auto key = trusted.constFind(keyId);
    if (key == trusted.constEnd())
        return QStringLiteral("the bundle is signed with an unknown key (%1).").arg(keyId);
    const std::optional<QByteArray> publicKey = decodeBase64(*key);
    const std::optional<QByteArray> signature = decodeBase64(sigValue.toString());
    if (!publicKey || publicKey->size() != 32)
        return QStringLiteral("the trusted key %1 is not 32 bytes.").arg(keyId);
    const QByteArray signedText = listingValue.toString().toUtf8();
    // The length is tested before OpenSSL is called. From here on signedText is known to be what
    // the key's holder signed.
    if (!signature || signature->size() != 64 || !verifyEd25519(*publicKey, *signature, signedText))
        return QStringLiteral("the bundle's signature is wrong.");

    QString error;
    const std::optional<QByteArray> actual = listing(app, &error);
    if (!actual)
        return error;
    // This comparison alone decides the result; everything below only chooses the message.
    if (*actual == signedText)
        return std::nullopt;
    // Name the first entry that differs, in path order.
    const QList<QByteArray> signedLines = signedText.split('\n');
    const QList<QByteArray> actualLines = actual->split('\n');
    std::set<QByteArray> signedSet(signedLines.begin(), signedLines.end());
    std::set<QByteArray> actualSet(actualLines.begin(), actualLines.end());
    std::set<QByteArray> signedPaths;
    for (const QByteArray& line : signedLines)
        signedPaths.insert(pathOfLine(line));
    std::set<QByteArray> actualPaths;
    for (const QByteArray& line : actualLines)
        actualPaths.insert(pathOfLine(line));
    // Collects the paths of lines found on one side only. A file with new contents has a different
    // line on each side but the same path, so it is entered once.
    std::set<QByteArray> differing;
    for (const QByteArray& line : signedLines)
        if (!actualSet.count(line))
            differing.insert(pathOfLine(line));
    for (const QByteArray& line : actualLines)
        if (!signedSet.count(line))
            differing.insert(pathOfLine(line));
    // The set is ordered, so its first element is the lowest path.
    const QByteArray first = differing.empty() ? QByteArray() : *differing.begin();
    // A path only in the signed text is missing, one only on disk was added, and one on both sides
    // has another digest, execute bit, link target or kind.
    if (!actualPaths.count(first))
        return describe(first, " is missing.");
    if (!signedPaths.count(first))
        return describe(first, " was added after signing.");
    return describe(first, " was changed after signing.");
}

}  // namespace BundleSignature
