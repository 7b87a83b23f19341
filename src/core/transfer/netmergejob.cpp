#include "core/transfer/netmergejob.h"

#include "core/app/errors.h"

#include <system_error>

namespace vandrel {

MergeJob::MergeJob(Work work, Wording wording, QObject* parent)
    : QObject(parent), m_work(std::move(work)), m_wording(std::move(wording))
{}

MergeJob::~MergeJob()
{
    m_stop.store(true, std::memory_order_relaxed);
    if (m_worker.joinable())
        m_worker.join();
    // What the worker posted and this object never handled is dropped with it.
}

void MergeJob::start()
{
    if (m_started)
        return;
    // Each report is posted to this object and emitted on its thread; the object outlives the
    // worker (the destructor joins it), so posting to it is always safe.
    const auto post = [this](std::function<void()> emitter) {
        m_inbox.post(std::move(emitter));
    };
    try {
        m_worker = std::thread([this, post, work = m_work, wording = m_wording] {
            MergeOutcome outcome;
            try {
                MergeProgress progress;
                progress.tableStarted = [this, post](NetTable t) {
                    post([this, t] { Q_EMIT tableStarted(t); });
                };
                progress.tableDone = [this, post](NetTable t, int rows) {
                    post([this, t, rows] { Q_EMIT tableDone(t, rows); });
                };
                outcome.counts = work(progress, &m_stop);
            } catch (const Error& e) {
                outcome = {{}, e.text()};
            } catch (const std::exception& e) {
                outcome = {{},
                           QString::fromLocal8Bit(e.what()) + QStringLiteral(". ") +
                               wording.nothingDone};
            } catch (...) {
                outcome = {{},
                           QStringLiteral("The ") + wording.name + QStringLiteral(" failed. ") +
                               wording.nothingDone};
            }
            try {
                post([this, outcome] { workerEnded(outcome); });
            } catch (...) {
                // Out of memory: nothing can be told any more, and nothing may leave the thread.
            }
        });
    } catch (const std::system_error& e) {
        throw Error(QStringLiteral("Unable to start the ") + m_wording.name + QStringLiteral(": ") +
                    QString::fromLocal8Bit(e.what()));
    }
    m_started = true;
    m_running = true;
}

void MergeJob::workerEnded(const MergeOutcome& outcome)
{
    // The worker has posted its last report and is returning.
    if (m_worker.joinable())
        m_worker.join();
    m_running = false;
    Q_EMIT finished(outcome);
}

NetMergeJob::NetMergeJob(QString netDb, QString file, QObject* parent)
    : MergeJob(
          [netDb = std::move(netDb), file = std::move(file)](const MergeProgress& progress,
                                                             const std::atomic<bool>* stop) {
              return mergeNetFile(netDb, file, progress, stop);
          },
          {QStringLiteral("import"), QStringLiteral("Nothing was imported.")}, parent)
{}

} // namespace vandrel
