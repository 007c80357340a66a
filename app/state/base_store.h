#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include "api/api_error.h"
#include "api/attempt.h"
#include "state/request_generation.h"

class EpgApi;

// The base of every store: the API it reads through, whether a load succeeded once,
// whether a visible load runs, the failure of the last load, and one `changed` signal.
// Store coroutines resume after the store may have been disposed or deleted: they hold a
// QPointer and check `alive` after every co_await before touching the store.
class BaseStore : public QObject {
    Q_OBJECT
public:
    explicit BaseStore(EpgApi* api, QObject* parent = nullptr);

    EpgApi* api() const { return m_api; }
    bool loaded() const { return m_loaded; }
    bool loading() const { return m_loading; }
    const std::optional<ApiError>& error() const { return m_error; }
    bool disposed() const { return m_disposed; }

    void notifyListeners();
    // Sets `disposed` and drops every listener; nothing is notified afterwards.
    virtual void dispose();

    static bool alive(const QPointer<BaseStore>& store) { return store && !store->disposed(); }

signals:
    void changed();

protected:
    // Runs `work` (the store's fetch-and-assign step) and keeps its failure in `error`;
    // never fails. A quiet load shows no loading state but still notifies at the end.
    // Each load supersedes the ones still running: when an older one ends, its failure,
    // success and loading state are dropped, since the newer load reports its own.
    QCoro::Task<> load(std::function<QCoro::Task<>()> work, bool quiet = false);
    // The same, handing `work` its load's generation so that it assigns what it fetched
    // only while `isLatestLoad` holds for it.
    QCoro::Task<> load(std::function<QCoro::Task<>(quint64 generation)> work, bool quiet = false);
    bool isLatestLoad(quint64 generation) const { return m_loads.isLatest(generation); }
    quint64 latestLoad() const { return m_loads.latest(); }

    // Awaits a write and turns any failure into an ApiError for the caller.
    template <typename T>
    static QCoro::Task<T> act(QCoro::Task<T> work)
    {
        QCoro::Task<Attempt<T>> attempted = attempt(std::move(work));
        Attempt<T> outcome = co_await std::move(attempted);
        if (outcome.error)
            throw std::move(*outcome.error);
        if constexpr (!std::is_void_v<T>)
            co_return std::move(*outcome.value);
    }

    // A task that is already complete, for operations that have nothing to do.
    static QCoro::Task<> nothing() { co_return; }

    // For subclasses whose own loops (paging) share the flags with `load`.
    void setLoading(bool loading) { m_loading = loading; }
    void setError(std::optional<ApiError> error) { m_error = std::move(error); }
    void setLoaded(bool loaded) { m_loaded = loaded; }

private:
    EpgApi* m_api;
    bool m_loaded = false;
    bool m_loading = false;
    std::optional<ApiError> m_error;
    bool m_disposed = false;
    RequestGeneration m_loads;
};
