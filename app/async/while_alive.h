#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <exception>
#include <optional>
#include <utility>

// Awaits `task` on behalf of `owner` and says whether `owner` still exists
// afterwards, so a coroutine of a QObject goes on only while it does:
//
//     QCoro::Task<void> saved = store.save(list);
//     if (!co_await whileAlive(this, std::move(saved)))
//         co_return;
//
// The task is named first: GCC 12 mishandles a temporary task inside the
// co_await expression (destroys it twice).
//
// An exception of the task reaches the caller only while `owner` exists (a
// handler may then touch it); once `owner` is gone it is dropped with it.
template <typename Result>
QCoro::Task<std::optional<Result>> whileAlive(const QObject* owner, QCoro::Task<Result> task) {
    QPointer<const QObject> alive(owner);
    std::exception_ptr failure;
    std::optional<Result> result;
    try {
        result.emplace(co_await std::move(task));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return std::nullopt;
    if (failure)
        std::rethrow_exception(failure);
    co_return result;
}

inline QCoro::Task<bool> whileAlive(const QObject* owner, QCoro::Task<void> task) {
    QPointer<const QObject> alive(owner);
    std::exception_ptr failure;
    try {
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return false;
    if (failure)
        std::rethrow_exception(failure);
    co_return true;
}
