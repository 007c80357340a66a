#pragma once

#include <chrono>
#include <memory>
#include <variant>

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <qcoro/qcorotimer.h>

#include "support/signed_bundle.h"
#include "update/installer.h"
#include "update/sign_manifest.h"
#include "update/update_exception.h"
#include "update/updater.h"
#include "update_test_data.h"

// An update store for Updater tests: answers each manifest fetch with the next queued
// manifest (signed with a key of its own) or failure, a moment later, as a network would.
struct FakeUpdateStore {
    QByteArray key = testsupport::newBundleKeyPair().privatePem;
    QList<std::variant<QByteArray, QString>> answers;  // a manifest, or an UpdateException's message
    int fetches = 0;

    // Queues a manifest of sequence `seq` whose entry offers `latest` (none: no entry).
    void publish(int seq, std::optional<nlohmann::json> entry)
    {
        nlohmann::json apps = nlohmann::json::object();
        if (entry)
            apps["tavrel-epg"] = *entry;
        answers.append(signManifest(QByteArray::fromStdString(update_test_data::payload(seq, apps).dump()), key,
                                    QStringLiteral("k")));
    }
    void fail(const QString& message) { answers.append(message); }

    UpdaterConfig config(std::shared_ptr<FakeUpdateStore> self, QString updateDir, QString executable = {})
    {
        return UpdaterConfig{AppIdentity::current(),
                             QUrl(QStringLiteral("https://updates.test/manifest.json")),
                             updateDir,
                             ManifestVerifier({{QStringLiteral("k"), QString::fromLatin1(manifestPublicKey(key))}}),
                             std::move(executable),
                             [self](QUrl) { return answer(self); },
                             [dir = updateDir] { return std::make_unique<Installer>(AppIdentity::current(), dir); },
                             [] {}};
    }

private:
    static QCoro::Task<QByteArray> answer(std::shared_ptr<FakeUpdateStore> store)
    {
        ++store->fetches;
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        if (store->answers.isEmpty())
            throw UpdateException(QStringLiteral("Cannot reach the update store (Connection refused)."));
        const auto next = store->answers.takeFirst();
        if (const auto* failure = std::get_if<QString>(&next))
            throw UpdateException(*failure);
        co_return std::get<QByteArray>(next);
    }
};
