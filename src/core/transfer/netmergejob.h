#pragma once

#include "core/app/threadinbox.h"
#include "core/transfer/netmerge.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <thread>

namespace vandrel {

// How a merge ended: the rows read from each table, or why nothing was stored.
struct MergeOutcome
{
    MergeCounts counts;
    QString error; // empty when the merge was committed

    bool ok() const { return error.isEmpty(); }
};

// One mergeNetFile() on a worker thread of its own, so that the window showing it keeps
// painting. The worker has values only: the two paths (it opens its own connections to both
// files) and the stop flag, nothing of the data module, a cursor or a window. Its progress and
// its end arrive as signals on the thread the job lives on, in the order they happened;
// finished comes last, once the worker has ended.
//
// Reopening the data module's databases afterwards is the receiver's part, as is keeping
// everyone else from writing net.db meanwhile: a write on another connection waits for the
// merge's transaction up to the busy timeout, then fails. Reading is not held up (net.db keeps
// a write-ahead log).
class NetMergeJob : public QObject
{
    Q_OBJECT

public:
    NetMergeJob(QString netDb, QString file, QObject* parent = nullptr);
    // A merge still running is asked to stop at its next row and waited for: its transaction
    // is rolled back, never left half-done; finished is not emitted.
    ~NetMergeJob() override;
    NetMergeJob(const NetMergeJob&) = delete;
    NetMergeJob& operator=(const NetMergeJob&) = delete;

    // Starts the worker (once: a job is not run twice). Throws Error when no thread can be had.
    void start();
    // From start() until finished has been emitted.
    bool isRunning() const { return m_running; }

Q_SIGNALS:
    void tableStarted(vandrel::NetTable table);
    void tableDone(vandrel::NetTable table, int rows);
    void finished(const vandrel::MergeOutcome& outcome);

private:
    void workerEnded(const MergeOutcome& outcome);

    const QString m_netDb;
    const QString m_file;
    bool m_started = false;
    bool m_running = false;
    std::atomic<bool> m_stop{false};
    ThreadInbox m_inbox; // the worker's reports; outlives it
    std::thread m_worker;
};

} // namespace vandrel
