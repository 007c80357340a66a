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

// Runs the job and reports whether it finished in time; its error tells the rest. A job
// that is still waiting is let go to finish on its own: the Secret Service may still call
// back into it, so it must not be deleted under that call.
template <typename J>
QCoro::Task<bool> finish(JobPtr<J>& job, int timeoutMs)
{
    job->start();
    const auto finished = co_await qCoro(job.get(), &QKeychain::Job::finished, std::chrono::milliseconds(timeoutMs));
    if (finished)
        co_return true;
    job.release()->setAutoDelete(true);
    co_return false;
}

// A missing entry is already deleted.
QCoro::Task<bool> remove(QString key, int timeoutMs)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(key);
    const bool finished = co_await finish(job, timeoutMs);
    co_return finished && (job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound);
}

}  // namespace

QCoro::Task<std::optional<SavedSession>> KeychainSessionStore::read()
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(sessionKey);
    // Awaited into a named value: g++ 12 mishandles co_await inside an if condition.
    const bool finished = co_await finish(job, m_timeoutMs);
    if (!finished || job->error() != QKeychain::NoError)
        co_return std::nullopt;
    co_return SavedSession::fromJson(job->textData().toUtf8());
}

QCoro::Task<bool> KeychainSessionStore::write(SavedSession session)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(sessionKey);
    job->setTextData(QString::fromUtf8(session.toJson()));
    const bool finished = co_await finish(job, m_timeoutMs);
    co_return finished && job->error() == QKeychain::NoError;
}

QCoro::Task<> KeychainSessionStore::clear()
{
    const bool removed = co_await remove(sessionKey, m_timeoutMs);
    if (removed)
        co_await remove(profileKey, m_timeoutMs);
}
