#pragma once

// A small app bundle as a release carries it, and an Ed25519 key pair to sign it with
// BundleSignature::sign and check it against.

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace testsupport {

struct BundleKeyPair {
    QByteArray privatePem;
    QString publicBase64;  // the raw 32-byte public key, as a trusted key is given
};

inline BundleKeyPair newBundleKeyPair()
{
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"),
                                                            EVP_PKEY_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    QByteArray raw(32, '\0');
    size_t rawLength = raw.size();
    EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char*>(raw.data()), &rawLength);
    return {QByteArray(data, length), QString::fromLatin1(raw.toBase64())};
}

// Writes `bytes` to `path`, making its folders first.
inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

inline QByteArray infoPlist(const QString& identifier, const QString& build)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
           "  <key>CFBundleIdentifier</key><string>"
           + identifier.toUtf8() + "</string>\n  <key>CFBundleShortVersionString</key><string>1.0.1</string>\n"
           + "  <key>CFBundleVersion</key><string>" + build.toUtf8() + "</string>\n</dict>\n</plist>\n";
}

// The bundle folder `app` (".../Tavrel EPG.app"), replacing what was there: an Info.plist
// naming `identifier` and `build`, an executable of 200 KiB (a download of it reports
// progress more than once), a library reached through a link, and a resource whose name
// has a space. False when a part could not be written.
inline bool makeBundle(const QString& app, const QString& identifier = QStringLiteral("com.veltrum.tavrel-epg"),
                       const QString& build = QStringLiteral("11"))
{
    QDir(app).removeRecursively();
    const QString program = app + QStringLiteral("/Contents/bin/tavrel-epg");
    return writeFile(app + QStringLiteral("/Contents/Info.plist"), infoPlist(identifier, build))
           && writeFile(program, QByteArray(200 * 1024, 'p'))
           && QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
           && writeFile(app + QStringLiteral("/Contents/lib/libtavrel-app.so.1"), "library")
           && QFile::link(QStringLiteral("libtavrel-app.so.1"), app + QStringLiteral("/Contents/lib/libtavrel-app.so"))
           && writeFile(app + QStringLiteral("/Contents/Resources/Read me.txt"), "notes");
}

}  // namespace testsupport
