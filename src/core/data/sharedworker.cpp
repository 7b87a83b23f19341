/*
 * Runs one background thread that sends a station's outbox to PostgreSQL and takes in the
 * notifications arriving there. Other threads leave a request as a flag under m_mutex and then
 * write to an eventfd; the thread sleeps in poll() on that descriptor and the listener's socket,
 * so a request made just before it goes to sleep still wakes it. After start() the connections,
 * the outbox and m_online belong to the thread alone, until stop() has joined it.
 */
#include "core/data/sharedworker.h"

#include "core/app/errors.h"
#include "core/app/threadinbox.h"
#include "core/data/pgrowstore.h"
#include "core/data/sharedschema.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>

namespace vandrel::data {

SharedWorker::SharedWorker(SharedDbSettings settings, QString outboxPath, ThreadInbox& inbox,
                           SharedWorkerReplies replies)
    : m_settings(std::move(settings)), m_outboxPath(std::move(outboxPath)), m_inbox(inbox),
      m_replies(std::move(replies))
{
    m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wakeFd < 0) // only when the process is out of file descriptors
        throw Error(QStringLiteral("eventfd: %1")
                        .arg(QString::fromStdString(std::generic_category().message(errno))));
}

SharedWorker::~SharedWorker()
{
    // The thread polls m_wakeFd, so it has to be joined before the descriptor is closed.
    stop();
    ::close(m_wakeFd);
}

void SharedWorker::start(PgConnection rows, PgConnection listener)
{
    // Opened first: when this throws, the other members are unchanged and no thread has started.
    m_box.open(m_outboxPath, Outbox::Sync::Normal);
    m_rows = std::move(rows);
    m_listener = std::move(listener);
    m_online = true;
    m_stopAsked = false;
    m_stopConnecting = false;
    m_thread = std::thread([this] { run(); });
}

void SharedWorker::send()
{
    {
        const std::lock_guard lock(m_mutex);
        m_sendAsked = true;
    }
    wake();
}

void SharedWorker::reconnect()
{
    {
        const std::lock_guard lock(m_mutex);
        m_reconnectAsked = true;
    }
    wake();
}

bool SharedWorker::waitForSent(int timeoutMs)
{
    // With 4 passes begun and the fourth still running, ours is 5: the end of pass 4 does not
    // satisfy the wait, since rows queued meanwhile may have missed it. Going offline ends the
    // wait early with false.
    std::unique_lock lock(m_mutex);
    // The next pass to begin takes the request, and with it every write queued before.
    const quint64 ours = m_passesBegun + 1;
    m_sendAsked = true;
    lock.unlock();
    wake();
    lock.lock();
    return m_passEnded.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        return m_passesEnded >= ours || m_offline;
    }) && !m_offline;
}

void SharedWorker::stop()
{
    if (!m_thread.joinable())
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_stopAsked = true;
    }
    m_stopConnecting = true;
    wake();
    m_thread.join();
}

void SharedWorker::wake()
{
    const eventfd_t one = 1;
    // The counter adds up, so several wakes before the next read count as one.
    while (::write(m_wakeFd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void SharedWorker::post(std::function<void()> call)
{
    try {
        m_inbox.post(std::move(call));
    } catch (...) {
        // Out of memory: what it said is lost; the next pass or resync says it again.
    }
}

void SharedWorker::wait(int timeoutMs)
{
    pollfd fds[2] = {{m_wakeFd, POLLIN, 0}, {m_listener.socket(), POLLIN, 0}};
    const nfds_t count = m_online && fds[1].fd >= 0 ? 2 : 1;
    while (::poll(fds, count, timeoutMs) < 0 && errno == EINTR) {
    }
    if (fds[0].revents & POLLIN) {
        eventfd_t n = 0;
        while (::read(m_wakeFd, &n, sizeof n) < 0 && errno == EINTR) {
        }
    }
    // Not only POLLIN: POLLHUP and POLLERR also lead to a read, where an Error takes the worker
    // offline.
    if (count == 2 && fds[1].revents != 0)
        readNotifications();
}

void SharedWorker::run() noexcept
{
    for (;;) {
        bool send = false;
        bool reconnect = false;
        bool stopping = false;
        {
            const std::lock_guard lock(m_mutex);
            // Offline, the request is dropped without a pass: connectAgain() sends the outbox
            // itself once connected.
            send = std::exchange(m_sendAsked, false) && m_online;
            if (send)
                ++m_passesBegun;
            reconnect = std::exchange(m_reconnectAsked, false);
            stopping = m_stopAsked;
        }
        if (stopping)
            break;
        if (reconnect && m_online)
            goOffline({}, false);
        if (!m_online) {
            if (!connectAgain())
                wait(m_retryMs);
            continue;
        }
        if (send)
            pass();
        if (m_online)
            wait(-1);
    }
    // What this run stored goes now rather than at the next start, when it can.
    if (m_online)
        sendAll();
    m_listener.close();
    m_rows.close();
    m_box.close();
    m_online = false;
}

SendReport SharedWorker::sendAll()
{
    PgRowStore server(m_rows, m_settings);
    return OutboxSender(m_box, server, m_rows).sendAll();
}

void SharedWorker::pass()
{
    const SendReport report = sendAll();
    post([reply = m_replies.sent, report] { reply(report); });
    // goOffline() comes before the count goes up: a waiter woken in between sees m_offline and
    // returns false rather than taking the lost pass for a finished one.
    if (report.lost)
        goOffline(report.lostReason, true);
    {
        const std::lock_guard lock(m_mutex);
        ++m_passesEnded;
    }
    m_passEnded.notify_all();
}

void SharedWorker::readNotifications()
{
    QList<PgNotification> received;
    try {
        received = m_listener.consumeNotifications();
    } catch (const Error& e) {
        goOffline(e.text(), true);
        return;
    }
    // PostgreSQL names the backend that issued each notification. The outbox is written through
    // m_rows, so its pid marks our own changes; the listener's pid would not.
    const int own = m_rows.backendPid();
    std::vector<std::pair<SharedChange, bool>> changes;
    for (const PgNotification& n : std::as_const(received)) {
        if (n.channel != sharedRowsChannel)
            continue;
        if (std::optional<SharedChange> change = parseSharedChange(n.payload))
            changes.emplace_back(std::move(*change), n.senderPid == own);
    }
    if (!changes.empty())
        post([reply = m_replies.changes, changes = std::move(changes)] { reply(changes); });
}

// Waiters are woken so that waitForSent() returns false now instead of running into its timeout.
// tell is false where the other side learns of the loss another way.
void SharedWorker::goOffline(const QString& why, bool tell)
{
    m_online = false;
    m_listener.close();
    m_rows.close();
    {
        const std::lock_guard lock(m_mutex);
        m_offline = true;
    }
    m_passEnded.notify_all();
    if (tell)
        post([reply = m_replies.lost, why] { reply(why); });
}

// False means that the retry interval is due. All three connections open into locals first, so a
// failure at the second or third leaves the members as they were. The reader sits in a shared_ptr
// because a std::function, which must be copyable, carries it to the link.
bool SharedWorker::connectAgain()
{
    PgConnection rows;
    PgConnection listener;
    auto reader = std::make_shared<PgConnection>();
    try {
        rows.open(m_settings, &m_stopConnecting);
        listener.open(m_settings, &m_stopConnecting);
        listener.listen(sharedRowsChannel);
        reader->open(m_settings, &m_stopConnecting);
    } catch (const std::exception&) {
        return false; // the next try comes after the retry interval
    }
    m_rows = std::move(rows);
    m_listener = std::move(listener);
    m_online = true;
    {
        const std::lock_guard lock(m_mutex);
        m_offline = false;
    }
    const SendReport report = sendAll();
    if (report.lost) {
        // Lost again on the way: offline once more, the rest still waits.
        post([reply = m_replies.sent, report] { reply(report); });
        goOffline(report.lostReason, false);
        // True although offline again: run() then tries at once instead of waiting.
        return true;
    }
    post([reply = m_replies.back, reader, report] { reply(reader, report); });
    return true;
}

} // namespace vandrel::data
