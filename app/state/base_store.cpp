#include "state/base_store.h"

#include "api/epg_api.h"

BaseStore::BaseStore(EpgApi* api, QObject* parent) : QObject(parent), m_api(api) {}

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
    QPointer<BaseStore> self(this);
    if (!quiet) {
        m_loading = true;
        notifyListeners();
    }
    std::optional<ApiError> failure;
    try {
        co_await work();
    } catch (...) {
        failure = ApiError::from(std::current_exception());
    }
    if (!alive(self))
        co_return;
    if (failure) {
        m_error = std::move(failure);
    } else {
        m_error.reset();
        m_loaded = true;
    }
    m_loading = false;
    notifyListeners();
}
