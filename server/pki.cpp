/*
 * Creates a development certificate authority and the endpoint certificates it signs, and exposes
 * that work as a command. Control runs from runPki into writePki, which loads or makes the CA pair
 * and then calls leaf for each endpoint. leaf builds on newKey, newCert and addExtension and ends
 * in save, which writes a key and a certificate file. The CA has to be complete before any leaf,
 * because a leaf takes its issuer name, key identifier and signature from it. Failures travel as
 * std::runtime_error up to runPki, which turns them into exit code 1.
 */
#include "pki.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>

namespace tavrel::server {

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Cert = std::unique_ptr<X509, decltype(&X509_free)>;
// Applies to the CA and the leaves alike, counted from now: 825 * 24 * 3600 = 71,280,000 seconds,
// which fits even a 32-bit long.
constexpr long kValidDays = 825;

[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error(what);
}

Key newKey()
{
    Key key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    if (!key)
        fail("Could not make an EC P-256 key.");
    return key;
}

// The value uses OpenSSL's configuration syntax, as in "critical,CA:TRUE". The context carries
// both certificates because "hash" is computed from the subject's public key and "keyid" is taken
// from the issuer, so the key must already be set on cert.
void addExtension(X509* cert, X509* issuer, int nid, const std::string& value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_nconf_nid(nullptr, &ctx, nid, value.c_str());
    if (!ext)
        fail("Could not add the certificate extension " + value + ".");
    X509_add_ext(cert, ext, -1);
    // X509_add_ext stores its own copy, so this one is still ours to free.
    X509_EXTENSION_free(ext);
}

// Returns an unsigned certificate with no issuer. The caller sets the issuer, adds the extensions
// and signs, in that order.
Cert newCert(EVP_PKEY* key, const std::string& commonName)
{
    Cert cert(X509_new(), X509_free);
    // The field counts from zero, so 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // Clears the top bit, so 0xff becomes 0x7f: the serial stays below 2^127 and its DER form
    // needs no extra leading zero byte.
    serial[0] &= 0x7f;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    // Starting an hour back lets a client whose clock runs a little slow accept a certificate made
    // just now.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), kValidDays * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName.c_str()),
                               -1, -1, 0);
    return cert;
}

// Changes the umask, which belongs to the whole process, so no other thread should be creating
// files during this call.
void writeFile(const std::filesystem::path& path, mode_t mode, const std::function<bool(FILE*)>& write)
{
    // Set before fopen so that a new key file starts out private: fopen asks for 0666, and masking
    // with 077 leaves 0600, while 022 leaves 0644.
    const mode_t old = umask(mode == 0600 ? 077 : 022);
    FILE* f = std::fopen(path.c_str(), "wb");
    umask(old);
    if (!f)
        fail("Cannot write " + path.string() + ".");
    const bool ok = write(f);
    std::fclose(f);
    // fopen keeps the permissions of a file that already exists, so the mode is set again for
    // overwritten files.
    chmod(path.c_str(), mode);
    if (!ok)
        fail("Cannot write " + path.string() + ".");
}

void save(const std::filesystem::path& dir, const std::string& name, EVP_PKEY* key, X509* cert)
{
    // No cipher or passphrase is given, so the key is stored as unencrypted PEM and the file mode
    // is what restricts it.
    writeFile(dir / (name + ".key"), 0600,
              [&](FILE* f) { return PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1; });
    writeFile(dir / (name + ".crt"), 0644, [&](FILE* f) { return PEM_write_X509(f, cert) == 1; });
}

// Read is one of OpenSSL's PEM readers, and T names the matching smart pointer, which takes
// ownership of the result through freeFn.
template <class T, class Read>
T load(const std::filesystem::path& path, Read read, void (*freeFn)(typename T::element_type*))
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        fail("Cannot read " + path.string() + ".");
    auto* raw = read(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    if (!raw)
        fail(path.string() + " is not a PEM file this server can read.");
    return T(raw, freeFn);
}

void leaf(const std::filesystem::path& dir, const std::string& file, const std::string& dnsName,
          const std::string& extraSans, EVP_PKEY* caKey, X509* ca)
{
    Key key = newKey();
    Cert cert = newCert(key.get(), dnsName);
    X509_set_issuer_name(cert.get(), X509_get_subject_name(ca));
    addExtension(cert.get(), ca, NID_basic_constraints, "CA:FALSE");
    addExtension(cert.get(), ca, NID_key_usage, "critical,digitalSignature,keyAgreement");
    addExtension(cert.get(), ca, NID_ext_key_usage, "serverAuth");
    addExtension(cert.get(), ca, NID_subject_key_identifier, "hash");
    addExtension(cert.get(), ca, NID_authority_key_identifier, "keyid");
    addExtension(cert.get(), ca, NID_subject_alt_name, "DNS:" + dnsName + extraSans);
    // Signing comes last because the signature covers the names, dates and extensions; a later
    // change would invalidate it.
    if (!X509_sign(cert.get(), caKey, EVP_sha256()))
        fail("Could not sign the " + file + " certificate.");
    save(dir, file, key.get(), cert.get());
}

}  // namespace

// The CA is reused only when both of its files exist; with one missing, a new pair is written. The
// leaves get new keys and certificates on each run, so clients that trust a kept ca.crt accept the
// new ones too.
void writePki(const PkiOptions& o)
{
    const std::filesystem::path dir(o.outDir);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec)
        fail("Cannot make the directory " + o.outDir + ".");

    Key caKey(nullptr, EVP_PKEY_free);
    Cert ca(nullptr, X509_free);
    if (std::filesystem::exists(dir / "ca.crt") && std::filesystem::exists(dir / "ca.key")) {
        caKey = load<Key>(dir / "ca.key", PEM_read_PrivateKey, EVP_PKEY_free);
        ca = load<Cert>(dir / "ca.crt", PEM_read_X509, X509_free);
    } else {
        caKey = newKey();
        ca = newCert(caKey.get(), "Tavrel EPG development CA");
        // The CA is its own issuer, which makes it self-signed.
        X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get()));
        addExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
        addExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
        addExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
        if (!X509_sign(ca.get(), caKey.get(), EVP_sha256()))
            fail("Could not sign the CA certificate.");
        save(dir, "ca", caKey.get(), ca.get());
    }
    // The EPG certificate also names the loopback address, for clients that dial it.
    leaf(dir, "epg", o.epgName, o.epgName == "localhost" ? ",IP:127.0.0.1" : "", caKey.get(), ca.get());
    leaf(dir, "console", o.consoleName, "", caKey.get(), ca.get());
    leaf(dir, "identity", o.identityName, "", caKey.get(), ca.get());
}

// CLI11 writes into the fields of o while parsing, so o must outlive the parse. The defaults in
// the help text are the values o holds at this moment.
void addPkiOptions(CLI::App& command, PkiOptions& o)
{
    command.footer("Writes ca.crt and ca.key (an existing pair is kept) and EC P-256 server certificates\n"
                   "epg.crt/key, console.crt/key and identity.crt/key, each naming its endpoint's TLS name.\n"
                   "serve reads only the endpoint files. ca.key signs certificates that every console built with\n"
                   "this CA trusts: outside development, move it away from the servers.");
    command.add_option("--out", o.outDir, "output directory (required)")->option_text("DIR")->required();
    command.add_option("--epg-name", o.epgName, "TLS name of the EPG endpoint (default " + o.epgName + ")")
        ->option_text("NAME");
    command
        .add_option("--console-name", o.consoleName, "TLS name of the console endpoint (default " + o.consoleName + ")")
        ->option_text("NAME");
    command
        .add_option("--identity-name", o.identityName,
                    "TLS name of the identity endpoint (default " + o.identityName + ")")
        ->option_text("NAME");
}

int runPki(const PkiOptions& o)
{
    try {
        writePki(o);
    } catch (const std::exception& e) {
        std::cerr << "tavrel-epg-server pki: " << e.what() << "\n";
        return 1;
    }
    std::cout << "wrote the development PKI to " << o.outDir << "\n";
    return 0;
}

}  // namespace tavrel::server
