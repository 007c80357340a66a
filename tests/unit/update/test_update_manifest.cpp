/*
 * Covers the way from the signed envelope to one app's entry: ManifestVerifier checks the envelope
 * and yields a Manifest, and Manifest::app then reads a single app on demand. The verifier tests
 * sign payloads with a key pair made for the test object, then change one thing at a time and
 * compare the message. The entry tests build a Manifest by hand, without a signature, so they see
 * nothing but the reading of fields. One further test checks the key table built into a local
 * build against the development key on disk.
 */
#include <optional>

#include <QFile>
#include <QTest>

#include <nlohmann/json.hpp>

#include "support/signed_bundle.h"
#include "tavrel_profile.h"
#include "update/manifest_exception.h"
#include "update/manifest_verifier.h"
#include "update/sign_manifest.h"
#include "update_test_data.h"

using Json = nlohmann::json;

namespace {

// What a manifest check ends with: the failure's message, or "seq N" when it was accepted.
QString outcome(const ManifestVerifier& verifier, const QByteArray& text)
{
    try {
        return QStringLiteral("seq %1").arg(verifier.verify(text).seq);
    } catch (const ManifestException& e) {
        return e.message();
    }
}

// An empty text stands for success, which is why the row "good" expects "". Exceptions other than
// ManifestException pass through and fail the test.
template <typename F>
QString failureOf(F read)
{
    try {
        read();
        return QString();
    } catch (const ManifestException& e) {
        return e.message();
    }
}

// The output is compact, without spaces after colons; the search for "seq":7 in the altered
// payload relies on that.
QByteArray dump(const Json& json)
{
    return QByteArray::fromStdString(json.dump());
}

}  // namespace

// The signature is checked before anything in the manifest is used, and every way a
// manifest can be wrong is named in the message the user reads.
class TestUpdateManifest : public QObject {
    Q_OBJECT

    QByteArray m_key = testsupport::newBundleKeyPair().privatePem;
    // Built from m_key, so it must stay declared after it: members are initialized in the order of
    // their declaration. The table maps a key id to the public key as base64 text.
    ManifestVerifier m_verifier{{{QStringLiteral("k1"), QString::fromLatin1(manifestPublicKey(m_key))}}};

    QByteArray signedEnvelope(const QByteArray& payload) { return signManifest(payload, m_key, QStringLiteral("k1")); }
    // The signed envelope as JSON, so that single fields can be changed after signing.
    Json envelopeJson(const QByteArray& payload) { return Json::parse(signedEnvelope(payload).toStdString()); }

private slots:
    void verify_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("want");

        const QByteArray good = dump(update_test_data::payload(7, Json::object()));
        const Json envelope = envelopeJson(good);
        // Works on a copy and does not sign again, so the other fields, the signature among them,
        // stay those of the good envelope.
        auto with = [&](const char* key, const Json& value) {
            Json changed = envelope;
            changed[key] = value;
            return dump(changed);
        };
        auto without = [&](const char* key) {
            Json changed = envelope;
            changed.erase(key);
            return dump(changed);
        };

        QTest::newRow("accepted") << signedEnvelope(good) << "seq 7";
        QTest::newRow("not JSON") << QByteArray("{\"schema\": 1,") << "The update manifest is not valid JSON.";
        QTest::newRow("not an object") << QByteArray("[1]") << "The update manifest is not an object.";
        {
            // Two faults at once show the order of the checks: the schema is reported, so it was
            // looked at before the broken signature.
            Json changed = envelope;
            changed["schema"] = 2;
            changed["sig"] = "broken";
            QTest::newRow("schema 2, before the signature")
                << dump(changed) << "The update manifest has an unknown schema.";
        }
        // The schema must be the integer 1. The JSON library treats 1 and 1.0 as equal, so the row
        // below holds only if the type is checked as well as the value.
        QTest::newRow("schema as text") << with("schema", "1") << "The update manifest has an unknown schema.";
        QTest::newRow("schema 1.0") << with("schema", 1.0) << "The update manifest has an unknown schema.";
        QTest::newRow("no sig") << without("sig") << "The update manifest is incomplete.";
        QTest::newRow("key id not text") << with("key_id", 1) << "The update manifest is incomplete.";
        // The id is looked up in the verifier's table and repeated in the message, so the user's
        // report tells which key was meant.
        QTest::newRow("unknown key") << with("key_id", "other")
                                     << "The update manifest is signed with an unknown key (other).";
        // Decoding has to be strict: Qt's default base64 decoding skips foreign characters and
        // would return some bytes for this text.
        QTest::newRow("sig not base64") << with("sig", "!!not base64!!") << "The update manifest is not valid base64.";
        QTest::newRow("payload not base64") << with("payload", "%%%") << "The update manifest is not valid base64.";
        // Valid base64, but one byte short of the 64 of an Ed25519 signature, so it passes
        // decoding and stops at the length check.
        QTest::newRow("sig of 63 bytes") << with("sig", QByteArray(63, 'x').toBase64().toStdString())
                                         << "The update signature has the wrong length.";
        {
            // The changed payload is still well-formed and just as long, 8 in place of 7, so
            // nothing but the signature can give it away.
            QByteArray altered = good;
            altered.replace("\"seq\":7", "\"seq\":8");
            QTest::newRow("payload altered by one byte")
                << with("payload", altered.toBase64().toStdString())
                << "The update manifest signature is wrong; it was not trusted.";
        }
        {
            // Signed by another key under the trusted id.
            const QByteArray forged =
                signManifest(good, testsupport::newBundleKeyPair().privatePem, QStringLiteral("k1"));
            QTest::newRow("signed by another key")
                << forged << "The update manifest signature is wrong; it was not trusted.";
        }
        // From here on the payloads carry a valid signature, so the check gets past it and reaches
        // the content. The messages now say "payload" where the envelope's say "manifest".
        QTest::newRow("signed payload not JSON") << signedEnvelope("seq=7") << "The update payload is not valid JSON.";
        // The byte 0xff occurs in no valid UTF-8 text. It sits in a key that is otherwise ignored,
        // so the whole text is validated and not just the fields in use.
        QTest::newRow("signed payload not UTF-8")
            << signedEnvelope("{\"schema\":1,\"seq\":7,\"apps\":{},\"n\":\"\xff\"}")
            << "The update payload is not valid JSON.";
        QTest::newRow("payload an array") << signedEnvelope("[]") << "The update payload is not an object.";
        QTest::newRow("payload schema 2")
            << signedEnvelope("{\"schema\":2,\"seq\":7,\"apps\":{}}") << "The update payload has an unknown schema.";
        QTest::newRow("payload without apps")
            << signedEnvelope("{\"schema\":1,\"seq\":7}") << "The update payload is incomplete.";
        QTest::newRow("apps not an object")
            << signedEnvelope("{\"schema\":1,\"seq\":7,\"apps\":[]}") << "The update payload is incomplete.";
        // A fraction is refused rather than cut to 7, which would let two different texts stand
        // for the same number.
        QTest::newRow("seq with a fraction")
            << signedEnvelope("{\"schema\":1,\"seq\":7.5,\"apps\":{}}") << "The update payload is incomplete.";
        QTest::newRow("other keys ignored")
            << signedEnvelope("{\"schema\":1,\"seq\":9,\"apps\":{},\"published_at\":\"2026-12-01\"}") << "seq 9";
    }

    void verify()
    {
        QFETCH(QByteArray, text);
        QTEST(outcome(m_verifier, text), "want");
    }

    void keyTableFaults()
    {
        // The envelope itself is good, so the failures below can come only from the key tables.
        const QByteArray envelope = signedEnvelope(dump(update_test_data::payload(1, Json::object())));
        // The placeholder gets a message of its own, so a build without a configured key is told
        // apart from a manifest with a wrong signature.
        const ManifestVerifier placeholder(
            {{QStringLiteral("k1"), QLatin1String(tavrel::profile::kUpdateKeyPlaceholder)}});
        QCOMPARE(outcome(placeholder, envelope),
                 "The update signing key is not configured in this build; updates are refused.");
        // Proper base64 of 31 bytes: the table's text decodes, and the length check then names the
        // key.
        const ManifestVerifier shortKey({{QStringLiteral("k1"), QString::fromLatin1(QByteArray(31, 'k').toBase64())}});
        QCOMPARE(outcome(shortKey, envelope), "The trusted key k1 is not 32 bytes.");
        // An undecodable key gives the same message as a bad field in the envelope, so this text
        // alone does not show which side is at fault.
        const ManifestVerifier badKey({{QStringLiteral("k1"), QStringLiteral("#not base64#")}});
        QCOMPARE(outcome(badKey, envelope), "The update manifest is not valid base64.");
    }

    // This build's own key: a local build signs with the development key in its build tree.
    void builtInKeyVerifiesTheDevelopmentKey()
    {
        if (QLatin1String(tavrel::profile::kName) != QLatin1String("local"))
            QSKIP("only the local profile has a development key");
        QFile file(qEnvironmentVariable("TAVREL_BINARY_DIR") + QStringLiteral("/update-key/update-signing.key"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray envelope = signManifest(dump(update_test_data::payload(3, Json::object())), file.readAll(),
                                                 QLatin1String(tavrel::profile::kUpdateKeyId));
        // Succeeds only if the built-in table holds, under kUpdateKeyId, the public half of the
        // private key read above.
        QCOMPARE(outcome(ManifestVerifier::builtIn(), envelope), "seq 3");
    }

    void readEntry_data()
    {
        QTest::addColumn<QByteArray>("entry");  // the value under "tavrel-epg"
        QTest::addColumn<QString>("failure");

        const Json good = update_test_data::entry(11);
        // Applies the edit to a copy, so the rows do not affect one another.
        auto edited = [&](auto edit) {
            Json changed = good;
            edit(changed);
            return dump(changed);
        };
        QTest::newRow("good") << dump(good) << "";
        QTest::newRow("not an object") << QByteArray("\"x\"") << "The entry for tavrel-epg is not readable.";
        QTest::newRow("latest not an object")
            << edited([](Json& e) { e["latest"] = "1.0.1"; }) << "The app has no latest release.";
        // With two faults present the message names the bundle id, which fixes the order in which
        // the fields are read.
        QTest::newRow("no bundle id and a broken latest: the bundle id first") << edited([](Json& e) {
            e.erase("bundle_id");
            e["latest"].erase("version");
        }) << "The manifest is missing \"bundle_id\".";
        QTest::newRow("empty bundle id") << edited([](Json& e) { e["bundle_id"] = ""; })
                                         << "The manifest is missing \"bundle_id\".";
        // One digit too few here and 64 characters that are not hex in the next row: both the
        // length and the digits are checked.
        QTest::newRow("63 hex digits") << edited([](Json& e) { e["latest"]["zip_sha256"] = std::string(63, 'a'); })
                                       << "The release has no valid sha256.";
        QTest::newRow("not hex") << edited([](Json& e) { e["latest"]["zip_sha256"] = std::string(64, 'g'); })
                                 << "The release has no valid sha256.";
        // Zero is an integer and so gets as far as the range check; 12.0 in the next row has the
        // wrong type and is reported as missing instead.
        QTest::newRow("size 0") << edited([](Json& e) { e["latest"]["zip_size"] = 0; })
                                << "The release has no valid size.";
        QTest::newRow("size 12.0 is no integer")
            << edited([](Json& e) { e["latest"]["zip_size"] = 12.0; }) << "The manifest is missing \"zip_size\".";
        QTest::newRow("build as text") << edited([](Json& e) { e["latest"]["build"] = "11"; })
                                       << "The manifest is missing \"build\".";
        QTest::newRow("empty zip url") << edited([](Json& e) { e["latest"]["zip_url"] = ""; })
                                       << "The manifest is missing \"zip_url\".";
        // The minimum is optional, but once it is there it must have a build; the same holds for
        // an object in the list of withdrawals.
        QTest::newRow("minimum without build") << edited([](Json& e) {
            e["minimum"] = Json{{"reason", "old"}};
        }) << "The manifest is missing \"build\".";
        QTest::newRow("withdrawal without build") << edited([](Json& e) {
            e["withdrawn"] = Json::array({Json{{"reason", "bad"}}});
        }) << "The manifest is missing \"build\".";
    }

    void readEntry()
    {
        QFETCH(QByteArray, entry);
        Manifest manifest{1, Json::object()};
        manifest.apps["tavrel-epg"] = Json::parse(entry.toStdString());
        // The result is dropped because only the failure matters here; entryValues() looks at what
        // is read.
        QTEST(failureOf([&] { manifest.app(QStringLiteral("tavrel-epg")); }), "failure");
    }

    void entryValues()
    {
        Json entry = update_test_data::entry(11);
        // Upper-case digits are accepted and come out in lower case, so later comparisons need
        // only one form.
        entry["latest"]["zip_sha256"] = std::string(64, 'A');
        entry["latest"]["notes"] = 5;  // not text: no notes
        // No reason is given, so it reads as empty, and the additional key "set_by" is ignored.
        entry["minimum"] = Json{{"build", 9}, {"set_by", "ops"}};
        entry["withdrawn"] = Json{{"build", 10}};  // an object, not an array: no withdrawals
        // The other app's entry is a mere 3, yet reading this app works: a broken neighbour does
        // no harm.
        Manifest manifest{1, Json{{"tavrel-epg", entry}, {"other-app", 3}}};

        const std::optional<AppEntry> read = manifest.app(QStringLiteral("tavrel-epg"));
        QVERIFY(read);
        QCOMPARE(read->bundleId, "com.veltrum.tavrel-epg");
        QCOMPARE(read->latest.sha256, QString(64, 'a'));
        QCOMPARE(read->latest.build, 11);
        QCOMPARE(read->latest.notes, "");
        // The parentheses keep the commas inside the braces from being taken as separators between
        // the macro's arguments.
        QCOMPARE(read->minimum, (MinimumBuild{9, QString()}));
        QVERIFY(read->withdrawn.isEmpty());

        // Items that are no objects, the 7 and the "x", are passed over, which leaves one
        // withdrawal of the three items.
        entry["withdrawn"] = Json::array({7, Json{{"build", 10}, {"reason", "Crashes at start."}}, "x"});
        // The manifest holds its own copy of the entry, so the change has to be assigned again.
        manifest.apps["tavrel-epg"] = entry;
        QCOMPARE(manifest.app(QStringLiteral("tavrel-epg"))->withdrawn,
                 (QList<Withdrawn>{{10, QStringLiteral("Crashes at start.")}}));

        // An app that is not listed gives an empty optional and no exception: having no entry is
        // not an error.
        const Manifest withoutThisApp{1, Json{{"other-app", entry}}};
        QVERIFY(!withoutThisApp.app(QStringLiteral("tavrel-epg")));
    }
};

QTEST_GUILESS_MAIN(TestUpdateManifest)
#include "test_update_manifest.moc"
