#pragma once

#include "core/app/shareddb.h"
#include "core/data/outbox.h"
#include "core/data/outboxsender.h"
#include "core/data/pgsql.h"
#include "core/data/sharedchange.h"

#include <QHash>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vandrel {
class ThreadInbox;
}

namespace vandrel::data {

// What the worker hands back. Each runs on the thread of the inbox the worker posts to, never
// on the worker's own.
struct SharedWorkerReplies
{
    // A pass over the outbox ended: what went, what did not, what the station must change.
    std::function<void(const SendReport&)> sent;
    // The notifications of every station's writes, oldest first, own telling those this
    // station's worker made.
    std::function<void(const std::vector<std::pair<SharedChange, bool>>&)> changes;
    // The connection was lost, with why; the worker connects again by itself.
    std::function<void(const QString&)> lost;
    // Connected again, with a connection of its own for the link's reads and what sending the
    // outbox then came to.
    std::function<void(const std::shared_ptr<PgConnection>&, const SendReport&)> back;
};

// The thread that owns a station's connections to the shared database that write and listen:
// it sends the outbox whenever asked (send()), oldest first, takes in the notifications of
// every station's writes, telling its own apart, and connects again after a loss, every few
// seconds. It holds no pointer into the windows or the link: what it learns goes through the
// inbox as the replies' calls.
class SharedWorker
{
public:
    SharedWorker(SharedDbSettings settings, QString outboxPath, ThreadInbox& inbox,
                 SharedWorkerReplies replies);
    // Stops it (see stop()).
    ~SharedWorker();
    SharedWorker(const SharedWorker&) = delete;
    SharedWorker& operator=(const SharedWorker&) = delete;

    // Starts the thread on connections already open, the listener listening. Throws DbError
    // when the outbox cannot be opened.
    void start(PgConnection rows, PgConnection listener);
    // Sends what waits in the outbox; from any thread, returns at once.
    void send();
    // The link lost its own connection: the worker's are likely gone too, so it connects
    // again, and hands back a new one for the link.
    void reconnect();
    // From the next try on; a wait under way ends now.
    void setRetryInterval(int ms)
    {
        m_retryMs = ms;
        wake();
    }
    // Waits until a pass over the outbox that began after the call has ended, at most
    // timeoutMs; false when it did not (offline, or too slow).
    bool waitForSent(int timeoutMs);
    // Sends what waits while connected, then ends the thread and waits for it; a connection
    // being made gives up at once.
    void stop();

private:
    void run() noexcept;
    void pass();
    SendReport sendAll();
    void readNotifications();
    void goOffline(const QString& why, bool tell);
    bool connectAgain();
    // Waits for a request, the listener's socket or the time; false when asked to stop.
    void wait(int timeoutMs);
    void wake();
    void post(std::function<void()> call);

    const SharedDbSettings m_settings;
    const QString m_outboxPath;
    ThreadInbox& m_inbox;
    const SharedWorkerReplies m_replies;

    int m_wakeFd = -1;
    std::mutex m_mutex;
    std::condition_variable m_passEnded;
    bool m_sendAsked = false;
    bool m_reconnectAsked = false;
    bool m_stopAsked = false;
    quint64 m_passesBegun = 0; // passes asked for and begun
    quint64 m_passesEnded = 0;
    bool m_offline = false; // for waitForSent(): nothing will be sent now
    std::atomic<bool> m_stopConnecting{false};
    std::atomic<int> m_retryMs{3000};
    std::thread m_thread;

    // The worker's own, once it runs.
    PgConnection m_rows;
    PgConnection m_listener;
    Outbox m_box;
    bool m_online = false;
};

} // namespace vandrel::data
