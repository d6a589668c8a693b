#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace Platform {

// A failure of the store, as a value with a message.
struct StoreError {
    QString message;
    // Another connection was writing to the store: the same work may succeed a moment later.
    bool busy = false;
};

// A value or the error that kept it from being made.
template <typename T>
class StoreResult {
public:
    StoreResult(T value) : m_value(std::move(value)) {} // NOLINT: a value is a success
    StoreResult(StoreError error) : m_error(std::move(error.message)) {} // NOLINT

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    const T& value() const { return *m_value; }
    T& value() { return *m_value; }
    T valueOr(T fallback) const { return m_value ? *m_value : std::move(fallback); }
    const T& operator*() const { return *m_value; }
    const T* operator->() const { return &*m_value; }
    const QString& error() const { return m_error; }

private:
    std::optional<T> m_value;
    QString m_error;
};

// Success or an error message; an empty optional is success.
using StoreStatus = std::optional<StoreError>;

} // namespace Platform
