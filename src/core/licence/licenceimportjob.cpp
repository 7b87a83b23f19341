/*
 * Runs a licence import on a worker thread and hands its reports and outcome back through m_inbox.
 * start() tells the data module and launches the thread, work() unpacks and imports, and finish()
 * joins the thread, reopens the licence database and emits ended. m_phase settles the race between
 * a cancel and the commit: whichever moves it away from Working first wins.
 */
#include "core/licence/licenceimportjob.h"

#include "core/app/errors.h"
#include "core/data/datamodule.h"
#include "core/licence/licencefetch.h"

#include <QDir>
#include <system_error>

namespace vandrel::licence {

LicenceImportJob::LicenceImportJob(data::DataModule& dm, QObject* parent)
    : QObject(parent), m_dm(dm)
{}

LicenceImportJob::~LicenceImportJob()
{
    // A commit under way ends as it would have; anything before it rolls back.
    cancel();
    join();
}

void LicenceImportJob::join()
{
    if (m_thread.joinable())
        m_thread.join();
}

bool LicenceImportJob::start(const ImportPlan& plan)
{
    if (m_running)
        return false;
    // The thread of the previous run has ended: its outcome has been delivered.
    join();
    // These are reset only after the join, so no earlier worker can still be reading them.
    m_cancel = false;
    m_phase = Working;
    m_deleteArchives = plan.deleteArchives;
    m_running = true;
    // LicenceImport needs the database file to itself, so this comes before the thread exists.
    m_dm.beginLicenceImport();
    const QString databasePath = m_dm.paths().file(QStringLiteral("fcc.db"));
    // The plan and path are captured by value because the worker outlives this call and the
    // caller's plan may not.
    m_thread = std::thread([this, plan, databasePath] {
        ImportOutcome outcome = work(plan, databasePath);
        if (plan.ownArchives)
            QDir(plan.dir).removeRecursively();
        m_inbox.post(
            [this, outcome = std::move(outcome)]() mutable { finish(std::move(outcome)); });
    });
    return true;
}

bool LicenceImportJob::cancel()
{
    int phase = Working;
    // A failed exchange loads the current phase into the local variable. A repeated cancel
    // therefore sees Cancelling and still returns true, while one that comes after the commit gate
    // sees Saving and returns false.
    if (m_phase.compare_exchange_strong(phase, Cancelling) || phase == Cancelling) {
        m_cancel = true;
        return true;
    }
    return false;
}

void LicenceImportJob::setDeleteArchives(bool deleteArchives)
{
    m_deleteArchives = deleteArchives;
}

ImportOutcome LicenceImportJob::work(const ImportPlan& plan, const QString& databasePath)
{
    using Status = ImportOutcome::Status;
    ImportOutcome outcome;
    try {
        if (plan.unpack) {
            m_inbox.post([this] { Q_EMIT extracting(); });
            const ArchiveSet archives =
                plan.archives.isEmpty()
                    ? fetchedArchives(plan.options.service, plan.options.kind, plan.dir)
                    : plan.archives;
            const bool unpacked = unpackArchives(
                archives, plan.dir,
                [this, &plan] { return !plan.ownArchives && m_deleteArchives.load(); }, &m_cancel);
            if (!unpacked) {
                outcome.status = Status::Cancelled;
                return outcome;
            }
        }
        LicenceImport importer(databasePath);
        importer.setCancelFlag(&m_cancel);
        importer.setCommitGate([this] {
            int phase = Working;
            return m_phase.compare_exchange_strong(phase, Saving);
        });
        importer.setStageReport([this](ImportStage stage) {
            m_inbox.post([this, stage] { Q_EMIT stageBegun(stage); });
        });
        importer.setProgress([this](qint64 done, qint64 total) {
            m_inbox.post([this, done, total] { Q_EMIT progressed(done, total); });
        });
        outcome.result = importer.run(plan.dir, plan.options);
        // Missing files are tested first, since such a result has cancelled false and would
        // otherwise count as Done.
        outcome.status = !outcome.result.filesFound ? Status::NoFiles
                         : outcome.result.cancelled ? Status::Cancelled
                                                    : Status::Done;
    } catch (const DamagedLicenceDbError& e) {
        outcome.status = Status::Failed;
        outcome.message = e.text();
        // run() threw before its result was assigned, so filesFound still has its default of
        // false.
        outcome.result.filesFound = true;
        // Set aside on the owner's thread, which owns the data module.
        outcome.damaged = true;
    } catch (const Error& e) {
        outcome.status = Status::Failed;
        outcome.message = e.text();
    } catch (const std::exception& e) {
        outcome.status = Status::Failed;
        outcome.message = QString::fromLocal8Bit(e.what());
    }
    return outcome;
}

void LicenceImportJob::finish(ImportOutcome outcome)
{
    join();
    // Cleared before ended is emitted, so a slot connected to it can call start() again.
    m_running = false;
    try {
        const QString notice =
            reopenAfterImport(m_dm, outcome.damaged ? outcome.message : QString());
        if (!notice.isEmpty())
            outcome.message = notice;
    } catch (const Error& e) {
        // The import's own failure is the one to tell; else the reopening's.
        if (outcome.status != ImportOutcome::Status::Failed) {
            outcome.status = ImportOutcome::Status::Failed;
            outcome.message = e.text();
        }
    }
    m_dm.endLicenceImport();
    Q_EMIT ended(outcome);
}

} // namespace vandrel::licence
