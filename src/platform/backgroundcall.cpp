#include "platform/backgroundcall.h"

#include <QThread>
#include <mutex>

// What the thread and its owner share: the owner goes away first when the
// window closes mid-call, and the thread must then not reach it.
struct TBackgroundCall::Shared {
    std::mutex mutex;
    TBackgroundCall *call = nullptr;
    std::atomic<bool> cancel{false};
    QThread *thread = nullptr;
};

void TBackgroundCall::Cancel()
{
    if (!m_shared)
        return;
    QThread *thread = nullptr;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->call = nullptr;
        m_shared->cancel = true;
        thread = m_shared->thread;
    }
    // A request stops within a twentieth of a second of the cancel.
    if (thread)
        thread->wait(2000);
    m_shared.reset();
}

void TBackgroundCall::Start(Work work)
{
    Cancel();
    auto shared = std::make_shared<Shared>();
    shared->call = this;
    m_shared = shared;
    QObject *owner = m_owner;
    QThread *thread = QThread::create([shared, owner, work = std::move(work)] {
        std::function<void()> done = work(shared->cancel);
        std::lock_guard lock(shared->mutex);
        shared->thread = nullptr;
        if (shared->call) {
            // Queued: the owner lives on its own thread, and a queued call
            // to an object that is gone by then is dropped.
            QMetaObject::invokeMethod(
                owner,
                [shared, done] {
                    // Cancelled (or replaced) since: Cancel runs on this thread.
                    TBackgroundCall *call = nullptr;
                    {
                        std::lock_guard relock(shared->mutex);
                        call = shared->call;
                    }
                    if (!call || call->m_shared != shared)
                        return;
                    call->m_shared.reset();
                    done();
                },
                Qt::QueuedConnection);
        }
    });
    shared->thread = thread;
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}
