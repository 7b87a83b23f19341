#include "core/app/threadinbox.h"

#include "core/app/errors.h"

#include <QSocketNotifier>
#include <cerrno>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>

namespace vandrel {

ThreadInbox::ThreadInbox(QObject* parent) : QObject(parent)
{
    m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wakeFd < 0) // only when the process is out of file descriptors
        throw Error(QStringLiteral("eventfd: %1")
                        .arg(QString::fromStdString(std::generic_category().message(errno))));
    m_notifier = new QSocketNotifier(m_wakeFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ThreadInbox::deliver);
}

ThreadInbox::~ThreadInbox()
{
    delete m_notifier;
    ::close(m_wakeFd);
}

void ThreadInbox::post(std::function<void()> call)
{
    bool first = false;
    {
        const std::lock_guard lock(m_mutex);
        first = m_calls.empty();
        m_calls.push_back(std::move(call));
    }
    // One wake-up serves every call queued before it is delivered. The counter cannot
    // overflow: it is read back to zero before each delivery.
    if (first) {
        const eventfd_t one = 1;
        while (::write(m_wakeFd, &one, sizeof one) < 0 && errno == EINTR) {
        }
    }
}

void ThreadInbox::deliver()
{
    // Reset the counter before taking the calls: a call posted after the swap finds the list
    // empty and wakes the notifier again.
    eventfd_t count = 0;
    while (::read(m_wakeFd, &count, sizeof count) < 0 && errno == EINTR) {
    }
    std::vector<std::function<void()>> calls;
    {
        const std::lock_guard lock(m_mutex);
        calls.swap(m_calls);
    }
    for (const std::function<void()>& call : calls)
        call();
}

} // namespace vandrel
