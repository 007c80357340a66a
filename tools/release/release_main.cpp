// tavrel-release: signs a console bundle and publishes it as an update directory (the
// signed manifest and the release archive) for the server's update listener or any HTTPS
// host.
#include <cstdio>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <nlohmann/json.hpp>

#include "archive_pack.h"
#include "update/app_identity.h"
#include "update/bundle_signature.h"
#include "update/info_plist.h"
#include "update/sign_manifest.h"

namespace {

const char* kUsage = R"(Usage:
  tavrel-release sign-bundle --key FILE --key-id ID BUNDLE
  tavrel-release publish --bundle BUNDLE --key FILE --key-id ID --url-base URL --out DIR
                         [--seq N] [--notes TEXT] [--minimum BUILD] [--minimum-reason TEXT]

sign-bundle  writes BUNDLE/Contents/bundle-signature.json with the Ed25519 private key FILE (PEM)
publish      signs BUNDLE, packs it as DIR/<app id>-<build>.zip and writes DIR/manifest.json,
             signed with the same key, announcing it as the latest release at URL/<zip name>.
             The version and build come from BUNDLE/Contents/Info.plist; the sequence number
             defaults to the current Unix time, so each publication is newer than the last.
)";

// Being noreturn, it lets callers use a value straight after checking it, as publish() does with
// the loaded plist.
[[noreturn]] void fail(const QString& message)
{
    fprintf(stderr, "tavrel-release: %s\n", qPrintable(message));
    exit(1);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1 (%2)").arg(path, file.errorString()));
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so a failed
    // write leaves an existing manifest as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        fail(QStringLiteral("cannot write %1 (%2)").arg(path, file.errorString()));
}

// "--flag value" pairs and one optional bare argument.
struct Arguments {
    QHash<QString, QString> flags;
    QString bare;

    // An empty value counts as missing, so a flag given as "" fails here too.
    QString required(const QString& flag) const
    {
        const QString value = flags.value(flag);
        if (value.isEmpty())
            fail(QStringLiteral("%1 is missing").arg(flag));
        return value;
    }
};

// A flag takes the next argument whatever it looks like, so "--notes --draft" stores "--draft" as
// the notes. A repeated flag keeps its last value.
Arguments parse(const QStringList& args)
{
    Arguments parsed;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i].startsWith(QLatin1String("--"))) {
            if (i + 1 >= args.size())
                fail(QStringLiteral("%1 needs a value").arg(args[i]));
            parsed.flags.insert(args[i], args[i + 1]);
            ++i;
        } else if (parsed.bare.isEmpty()) {
            parsed.bare = args[i];
        } else {
            fail(QStringLiteral("unexpected argument %1").arg(args[i]));
        }
    }
    return parsed;
}

// sign() returns a description of the problem, or nothing on success.
void signBundle(const QString& bundle, const QString& keyFile, const QString& keyId)
{
    if (const auto problem = BundleSignature::sign(bundle, keyId, readFile(keyFile)))
        fail(QStringLiteral("cannot sign %1: %2").arg(bundle, *problem));
}

// The fallback applies only when the flag is absent. A flag that is present but empty, negative or
// not a number ends the program; zero is accepted.
qint64 integerFlag(const Arguments& args, const QString& flag, qint64 fallback)
{
    if (!args.flags.contains(flag))
        return fallback;
    bool ok = false;
    const qint64 value = args.flags.value(flag).toLongLong(&ok);
    if (!ok || value < 0)
        fail(QStringLiteral("%1 needs a whole number").arg(flag));
    return value;
}

// The order of steps matters: signing changes the bundle, so it precedes packing; the manifest
// holds the archive's hash and size, so it follows packing; and it is written last, so a failure
// before that point does not announce an archive that was never finished.
void publish(const Arguments& args)
{
    const QString bundle = QDir(args.required(QStringLiteral("--bundle"))).absolutePath();
    const QString keyFile = args.required(QStringLiteral("--key"));
    const QString keyId = args.required(QStringLiteral("--key-id"));
    QString base = args.required(QStringLiteral("--url-base"));
    // Exactly one slash is put back when the archive's address is built, so any number at the end
    // of the base is fine.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QString out = args.required(QStringLiteral("--out"));

    const std::optional<InfoPlist> info = InfoPlist::load(bundle + QStringLiteral("/Contents/Info.plist"));
    if (!info)
        fail(QStringLiteral("%1 has no readable Contents/Info.plist").arg(bundle));
    const AppIdentity identity = AppIdentity::current();
    // A missing key becomes an empty string here and is caught by the combined check below.
    const QString bundleId = info->value(QStringLiteral("CFBundleIdentifier")).value_or(QString()).trimmed();
    const QString version = info->value(QStringLiteral("CFBundleShortVersionString")).value_or(QString()).trimmed();
    bool buildOk = false;
    const qint64 build =
        info->value(QStringLiteral("CFBundleVersion")).value_or(QString()).trimmed().toLongLong(&buildOk);
    // The manifest entry is filed under this identity's id, so a bundle of another application
    // must not get through.
    if (bundleId != identity.bundleId || version.isEmpty() || !buildOk)
        fail(QStringLiteral("%1 is not a %2 bundle with a version and a build").arg(bundle, identity.name));

    signBundle(bundle, keyFile, keyId);
    if (!QDir().mkpath(out))
        fail(QStringLiteral("cannot create %1").arg(out));
    const QString zipName = QStringLiteral("%1-%2.zip").arg(identity.id).arg(build);
    const QString zip = QDir(out).filePath(zipName);
    // The name depends only on id and build, so publishing a build again meets its old archive.
    // The result is ignored because usually there is nothing to remove.
    QFile::remove(zip);
    if (const auto problem = packArchive(bundle, zip))
        fail(QStringLiteral("cannot pack %1: %2").arg(bundle, *problem));
    // Read back from disk, so the hash and size describe the very bytes that will be downloaded.
    const QByteArray archive = readFile(zip);

    // Taken once, so the release and the manifest around it carry the same time.
    const std::string now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
    // ordered_json keeps keys in the order they are assigned, so the statements below set the
    // layout of the manifest.
    nlohmann::ordered_json latest;
    latest["version"] = version.toStdString();
    latest["build"] = build;
    latest["zip_url"] = (base + QLatin1Char('/') + zipName).toStdString();
    latest["zip_sha256"] = QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex().toStdString();
    latest["zip_size"] = archive.size();
    // Without the flag the key is left out altogether, not written as an empty string.
    if (args.flags.contains(QStringLiteral("--notes")))
        latest["notes"] = args.flags.value(QStringLiteral("--notes")).toStdString();
    latest["published_at"] = now;
    nlohmann::ordered_json entry;
    entry["bundle_id"] = bundleId.toStdString();
    entry["name"] = identity.name.toStdString();
    entry["latest"] = latest;
    // A reason given without --minimum is ignored. The fallback of 0 is not reached, as the flag
    // is known to be present.
    if (args.flags.contains(QStringLiteral("--minimum"))) {
        entry["minimum"]["build"] = integerFlag(args, QStringLiteral("--minimum"), 0);
        entry["minimum"]["reason"] = args.flags.value(QStringLiteral("--minimum-reason")).toStdString();
    }
    nlohmann::ordered_json payload;
    payload["schema"] = 1;
    payload["seq"] = integerFlag(args, QStringLiteral("--seq"), QDateTime::currentSecsSinceEpoch());
    payload["published_at"] = now;
    payload["apps"][identity.id.toStdString()] = entry;

    QByteArray manifest;
    try {
        // Unlike the bundle's signing, errors arrive here as exceptions, which are turned into the
        // same kind of message and exit code.
        manifest = signManifest(QByteArray::fromStdString(payload.dump(2)), readFile(keyFile), keyId);
    } catch (const std::exception& e) {
        fail(QStringLiteral("cannot sign the manifest: %1").arg(QString::fromUtf8(e.what())));
    }
    writeFile(QDir(out).filePath(QStringLiteral("manifest.json")), manifest);
    printf("published %s %s (%lld) as %s, %lld bytes\n", qPrintable(identity.name), qPrintable(version),
           static_cast<long long>(build), qPrintable(zip), static_cast<long long>(archive.size()));
}

}  // namespace

// Exit codes: 0 for success or requested help, 1 for any failure reported through fail(), 2 for a
// missing or unknown command. Help that was asked for goes to standard output, otherwise the usage
// text goes to standard error.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        fputs(kUsage, args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? 2 : 0;
    }
    const QString command = args.takeFirst();
    // Runs before the command is looked at, so a flag without a value ends with code 1 even when
    // the command is unknown.
    const Arguments parsed = parse(args);
    if (command == QLatin1String("sign-bundle")) {
        if (parsed.bare.isEmpty())
            fail(QStringLiteral("name the bundle to sign"));
        signBundle(parsed.bare, parsed.required(QStringLiteral("--key")), parsed.required(QStringLiteral("--key-id")));
        return 0;
    }
    if (command == QLatin1String("publish")) {
        publish(parsed);
        return 0;
    }
    fputs(kUsage, stderr);
    return 2;
}
