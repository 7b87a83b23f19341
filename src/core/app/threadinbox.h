#pragma once

#include <QObject>
#include <functional>
#include <mutex>
#include <vector>

class QSocketNotifier;

namespace vandrel {

// Hands work from a helper thread to the thread of this object: post() from any thread, and
// the calls run later on this object's thread, in the order posted, from its event loop. A
// helper touches no Qt object here: the calls pass under a std::mutex and the wake-up is an
// eventfd that a socket notifier of the owner's thread watches. Posting through Qt's own event
// queue would allocate an event on the helper and free it on the owner, an order that
// ThreadSanitizer cannot see in a Qt not built with it. Calls still queued when the inbox goes
// are dropped; a helper must be joined before its inbox is destroyed.
class ThreadInbox : public QObject
{
    Q_OBJECT

public:
    explicit ThreadInbox(QObject* parent = nullptr);
    ~ThreadInbox() override;
    ThreadInbox(const ThreadInbox&) = delete;
    ThreadInbox& operator=(const ThreadInbox&) = delete;

    void post(std::function<void()> call);

private:
    void deliver();

    int m_wakeFd = -1;
    QSocketNotifier* m_notifier = nullptr;
    std::mutex m_mutex;
    std::vector<std::function<void()>> m_calls;
};

} // namespace vandrel
