/*
 * Runs a context's work on the application's thread or on a worker thread that it starts itself.
 * The worker gets its work as events through m_receiver, an object living on that thread, so steps
 * run one after another in the order posted. perform returns at once and drops the work if the
 * owner is gone when its turn comes; performAndWait blocks and makes no such check.
 */
#include "ContextQueue.h"

#include "Platform/Dispatch.h"

#include <QCoreApplication>

namespace Platform {

ContextQueue::ContextQueue(bool mainQueue, const QObject* owner) : m_main(mainQueue), m_owner(owner)
{
    if (m_main)
        return;
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("store context"));
    m_receiver = new QObject;
    m_receiver->moveToThread(m_thread);
    QObject::connect(m_thread, &QThread::finished, m_receiver, &QObject::deleteLater);
    m_thread->start();
}

ContextQueue::~ContextQueue()
{
    if (!m_thread)
        return;
    m_thread->quit();
    // A QThread must not be destroyed while it runs, so the step in progress is waited for.
    m_thread->wait();
    delete m_thread;
}

QThread* ContextQueue::thread() const
{
    if (m_thread)
        return m_thread;
    return QCoreApplication::instance() ? QCoreApplication::instance()->thread() : QThread::currentThread();
}

void ContextQueue::perform(std::function<void()> work)
{
    if (m_main) {
        Dispatch::mainAsync(m_owner, std::move(work));
        return;
    }
    QMetaObject::invokeMethod(
        m_receiver, [owner = m_owner, work = std::move(work)] {
            if (owner.isAlive())
                work();
        },
        Qt::QueuedConnection);
}

void ContextQueue::performAndWait(const std::function<void()>& work)
{
    // A blocking call to one's own thread would wait for itself forever, so the work runs
    // directly.
    if (isCurrent()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(m_receiver ? m_receiver : QCoreApplication::instance(), work,
                              Qt::BlockingQueuedConnection);
}

} // namespace Platform
