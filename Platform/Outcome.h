#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace Platform {

// The result of an operation that can fail: a value, or an error message for the user or log.
template <typename T>
class Outcome {
public:
    Outcome(T value) // NOLINT: a value is a success
        : m_value(std::move(value))
    {
    }
    static Outcome failure(QString error)
    {
        Outcome outcome;
        outcome.m_error = std::move(error);
        return outcome;
    }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    const T& value() const& { return *m_value; }
    T& value() & { return *m_value; }
    T&& value() && { return std::move(*m_value); }
    const T* operator->() const { return &*m_value; }
    const T& operator*() const { return *m_value; }
    const QString& error() const { return m_error; }

private:
    Outcome() = default;
    std::optional<T> m_value;
    QString m_error;
};

} // namespace Platform
