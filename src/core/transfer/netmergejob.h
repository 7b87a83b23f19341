#pragma once

#include "core/app/threadinbox.h"
#include "core/transfer/netmerge.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <thread>

namespace vandrel {

// How a merge ended: the rows read from each table, or why nothing was stored.
struct MergeOutcome
{
    MergeCounts counts;
    QString error; // empty when the merge was committed

    bool ok() const { return error.isEmpty(); }
};

// One merge of net data on a worker thread of its own, so that the window showing it keeps
// painting. The worker has values only (paths, server settings: it opens its own
// connections) and the stop flag, nothing of the data module, a cursor or a window. Its
// progress and its end arrive as signals on the thread the job lives on, in the order they
// happened; finished comes last, once the worker has ended.
class MergeJob : public QObject
{
    Q_OBJECT

public:
    // A merge still running is asked to stop at its next row and waited for: its transaction
    // is rolled back, never left half-done; finished is not emitted.
    ~MergeJob() override;
    MergeJob(const MergeJob&) = delete;
    MergeJob& operator=(const MergeJob&) = delete;

    // Starts the worker (once: a job is not run twice). Throws Error when no thread can be had.
    void start();
    // From start() until finished has been emitted.
    bool isRunning() const { return m_running; }

Q_SIGNALS:
    void tableStarted(vandrel::NetTable table);
    void tableDone(vandrel::NetTable table, int rows);
    void finished(const vandrel::MergeOutcome& outcome);

protected:
    // The merge, run on the worker: it throws Error (a text that ends by saying nothing was
    // stored) when it fails.
    using Work = std::function<MergeCounts(const MergeProgress&, const std::atomic<bool>* stop)>;
    // What messages call the work ("import"), and how a failure they make up ends ("Nothing
    // was imported.").
    struct Wording
    {
        QString name;
        QString nothingDone;
    };
    MergeJob(Work work, Wording wording, QObject* parent);

private:
    void workerEnded(const MergeOutcome& outcome);

    const Work m_work;
    const Wording m_wording;
    bool m_started = false;
    bool m_running = false;
    std::atomic<bool> m_stop{false};
    ThreadInbox m_inbox; // the worker's reports; outlives it
    std::thread m_worker;
};

// mergeNetFile() as a job: the two paths go to the worker, which opens both files itself.
//
// Reopening the data module's databases afterwards is the receiver's part, as is keeping
// everyone else from writing net.db meanwhile: a write on another connection waits for the
// merge's transaction up to the busy timeout, then fails. Reading is not held up (net.db keeps
// a write-ahead log).
class NetMergeJob final : public MergeJob
{
    Q_OBJECT

public:
    NetMergeJob(QString netDb, QString file, QObject* parent = nullptr);
};

} // namespace vandrel
