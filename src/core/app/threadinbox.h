#pragma once

#include <QObject>
#include <functional>
#include <mutex>
#include <vector>

namespace vandrel {

// Hands work from a helper thread to the thread of this object: post() from any thread, and
// the calls run later on this object's thread, in the order posted, from its event loop. The
// calls pass under a std::mutex rather than inside Qt's event queue, so ThreadSanitizer, which
// cannot see into a Qt not built with it, sees them pass too. Calls still queued when the
// inbox goes are dropped; a helper must be joined before its inbox is destroyed.
class ThreadInbox : public QObject
{
    Q_OBJECT

public:
    explicit ThreadInbox(QObject* parent = nullptr) : QObject(parent) {}

    void post(std::function<void()> call);

private:
    Q_INVOKABLE void deliver();

    std::mutex m_mutex;
    std::vector<std::function<void()>> m_calls;
};

} // namespace vandrel
