#pragma once

#include <optional>
#include <type_traits>

#include <qcoro/qcorotask.h>

#include "api/api_error.h"

// The end of one awaited task: its value, or the failure it raised as an ApiError.
template <typename T = void>
struct Attempt {
    std::optional<T> value;
    std::optional<ApiError> error;

    bool ok() const { return !error.has_value(); }
};

template <>
struct Attempt<void> {
    std::optional<ApiError> error;

    bool ok() const { return !error.has_value(); }
};

// Awaits `work` and keeps whatever it throws as an ApiError, so that callers branch on the
// outcome instead of writing a try/catch around the co_await (C++ cannot co_await inside a
// catch block, which is where the error is usually wanted).
//
//   QCoro::Task<Attempt<epg::Revision>> fetching = attempt(store->fetchNow(id));
//   const Attempt<epg::Revision> fetched = co_await std::move(fetching);
//   if (!fetched.ok()) … fetched.error->message() …
template <typename T>
QCoro::Task<Attempt<T>> attempt(QCoro::Task<T> work)
{
    Attempt<T> outcome;
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(work);
        else
            outcome.value = co_await std::move(work);
    } catch (...) {
        outcome.error = ApiError::from(std::current_exception());
    }
    co_return outcome;
}
