#pragma once

// The queue a context runs on; private to the store.

#include <QObject>
#include <QThread>

#include <functional>

namespace Platform {

class ContextQueue {
public:
    // The main queue (the application's thread), or a worker thread of its own.
    explicit ContextQueue(bool mainQueue);
    ~ContextQueue();

    QThread* thread() const;
    bool isCurrent() const { return QThread::currentThread() == thread(); }
    void perform(QObject* guard, std::function<void()> work);
    void performAndWait(const std::function<void()>& work);

private:
    bool m_main;
    QThread* m_thread = nullptr;
    QObject* m_receiver = nullptr;
};

} // namespace Platform
