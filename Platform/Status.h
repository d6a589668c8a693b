#pragma once

#include <QString>

namespace Platform {

// The outcome of a platform request: a failure is a value with a message, and says whether
// trying again later may help.
struct Status {
    bool ok = true;
    bool retry = false;
    QString error;

    static Status success() { return {}; }
    static Status failure(QString message, bool mayRetry = false)
    {
        return {false, mayRetry, std::move(message)};
    }
    explicit operator bool() const { return ok; }
};

} // namespace Platform
