/*
 * Runs the stores' loads and publishes their outcome through one signal. load() takes a new
 * generation, awaits the work with its failure captured as a value, and then changes the flags
 * only if the store is alive and no later load has started.
 */
#include "state/base_store.h"

#include "api/epg_api.h"

BaseStore::BaseStore(EpgApi* api, QObject* parent)
    : QObject(parent)
    , m_api(api)
{
}

void BaseStore::notifyListeners()
{
    if (!m_disposed)
        emit changed();
}

void BaseStore::dispose()
{
    m_disposed = true;
    disconnect(this, &BaseStore::changed, nullptr, nullptr);
}

QCoro::Task<> BaseStore::load(std::function<QCoro::Task<>()> work, bool quiet)
{
    return load([work = std::move(work)](quint64) { return work(); }, quiet);
}

QCoro::Task<> BaseStore::load(std::function<QCoro::Task<>(quint64 generation)> work, bool quiet)
{
    QPointer<BaseStore> self(this);
    const quint64 generation = m_loads.start();
    if (!quiet) {
        m_loading = true;
        notifyListeners();
    }
    QCoro::Task<Attempt<>> attempted = attempt(work(generation));
    Attempt<> outcome = co_await std::move(attempted);
    if (!alive(self) || !m_loads.isLatest(generation))
        co_return;
    // A failure leaves `loaded` as it was, so a store that loaded once still counts as loaded.
    if (outcome.error) {
        m_error = std::move(outcome.error);
    } else {
        m_error.reset();
        m_loaded = true;
    }
    m_loading = false;
    notifyListeners();
}
