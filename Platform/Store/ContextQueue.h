#pragma once

// The queue a context runs on; private to the store.

#include "Platform/Dispatch.h"

#include <QObject>
#include <QThread>

#include <functional>

namespace Platform {

class ContextQueue {
public:
    // The main queue (the application's thread), or a worker thread of its own. Work runs only
    // while `owner` lives; it must still be on the thread making the queue.
    ContextQueue(bool mainQueue, const QObject* owner);
    ~ContextQueue();

    QThread* thread() const;
    bool isCurrent() const { return QThread::currentThread() == thread(); }
    void perform(std::function<void()> work);
    void performAndWait(const std::function<void()>& work);

private:
    bool m_main;
    // Made once where the owner lives and copied into each step: a guard made from a raw
    // pointer on the posting thread would race with the owner's deletion.
    Guard m_owner;
    QThread* m_thread = nullptr;
    QObject* m_receiver = nullptr;
};

} // namespace Platform
