#include "state/keychain_session_store.h"

#include <memory>

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

namespace {

struct JobDeleter {
    void operator()(QKeychain::Job* job) const { job->deleteLater(); }
};
template <typename J>
using JobPtr = std::unique_ptr<J, JobDeleter>;

template <typename J>
JobPtr<J> makeJob(const QString& key)
{
    JobPtr<J> job(new J(KeychainSessionStore::service));
    job->setAutoDelete(false);
    job->setKey(key);
    return job;
}

// Runs the job and reports whether it succeeded.
QCoro::Task<bool> finish(QKeychain::Job* job)
{
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    co_return job->error() == QKeychain::NoError;
}

// A missing entry is already deleted.
QCoro::Task<bool> remove(QString key)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(key);
    co_await finish(job.get());
    co_return job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
}

}  // namespace

QCoro::Task<std::optional<SavedSession>> KeychainSessionStore::read()
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(sessionKey);
    // Awaited into a named value: g++ 12 mishandles co_await inside an if condition.
    const bool found = co_await finish(job.get());
    if (!found)
        co_return std::nullopt;
    co_return SavedSession::fromJson(job->textData().toUtf8());
}

QCoro::Task<> KeychainSessionStore::write(SavedSession session)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(sessionKey);
    job->setTextData(QString::fromUtf8(session.toJson()));
    co_await finish(job.get());
}

QCoro::Task<> KeychainSessionStore::clear()
{
    const bool removed = co_await remove(sessionKey);
    if (removed)
        co_await remove(profileKey);
}
