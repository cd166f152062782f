#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>

// Runs a blocking call (a web request) on a thread of its own so that the
// window never waits for it, and hands its result back on the thread of
// `owner`. A call started while another runs replaces it: the earlier one's
// result is dropped, as is the result of a call whose owner is gone.
class TBackgroundCall {
public:
    // What the call does on its thread; it watches `cancel` and returns
    // what is then done on the owner's thread.
    using Work = std::function<std::function<void()>(const std::atomic<bool> &cancel)>;

    explicit TBackgroundCall(QObject *owner) : m_owner(owner) {}
    ~TBackgroundCall() { Cancel(); }
    TBackgroundCall(const TBackgroundCall &) = delete;
    TBackgroundCall &operator=(const TBackgroundCall &) = delete;

    void Start(Work work);
    // Drops the running call, if any: its result is not handed back.
    void Cancel();
    bool Running() const { return m_shared != nullptr; }

private:
    struct Shared;
    QObject *m_owner;
    std::shared_ptr<Shared> m_shared;
};
