#pragma once

#include "core/app/errors.h"
#include "core/app/runstate.h"
#include "core/licence/service.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

namespace vandrel::data {
class DataModule;
}

namespace vandrel::licence {

// Said when an import was cancelled.
QString importCancelledMessage();

// Said when something would read the licence tables while an import replaces them.
QString importRunningMessage();

struct ImportOptions
{
    Service service = Service::Ham;
    RunState::UpdateKind kind = RunState::UpdateKind::Full;
    // Upper-case two-letter codes; empty means every state.
    QStringList states;
};

struct ImportResult
{
    bool filesFound = false; // false: nothing was done, the database was not touched
    bool cancelled = false;  // stopped on request: the table holds the rows it had before
    qint64 processed = 0;    // records that passed the state filter
    qint64 total = 0;        // records considered: the smaller line count of the two files
    qint64 elapsedNs = 0;
};

// Called a few times per second with the records done so far out of the total, on the
// thread that runs the import.
using ImportProgress = std::function<void(qint64 done, qint64 total)>;

// The steps of an import after its records are read in, each told as it begins.
enum class ImportStage
{
    Indexes, // the indexes are made and the replaced rows freed: a cancel is still taken
    Saving   // the commit: from here on the new rows are kept, a cancel is no longer taken
};

// SQLite found the licence database damaged (not a database, malformed): the file should be
// set aside and replaced, which only its owner (the data module) can do.
class DamagedLicenceDbError : public DbError
{
public:
    using DbError::DbError;
};

// Turns the service directory's EN.dat and HD.dat into rows of GEN or HEN: line i of one
// file with line i of the other, 23 entity fields and 5 header fields a row, and where AM.dat
// is there the operator class and previous call sign of its line of the same licence (by
// system identifier; a licence without one keeps them empty). The files are read a buffer at
// a time, in step. It works on a connection of its own to the database file,
// so it can run on any thread while nothing else has the file open. The whole run is one
// journaled transaction: until its commit the table keeps the rows it had, and a run that
// fails, is cancelled or is killed (during the commit too) leaves them there and the file
// whole. A Full run replaces the rows, a Weekly one adds to them; both note the newest grant
// date they read (LicenceTable::dataDate).
class LicenceImport
{
public:
    explicit LicenceImport(QString databasePath) : m_path(std::move(databasePath)) {}

    void setProgress(ImportProgress progress, int intervalMs = 200)
    {
        m_progress = std::move(progress);
        m_intervalMs = intervalMs;
    }
    // Read between blocks of records, during SQLite's long statements (emptying a table,
    // making an index) and once more just before the commit; once it is true the run rolls
    // back and returns cancelled. It is not read during the commit, which then ends as it
    // would have.
    void setCancelFlag(const std::atomic<bool>* cancel) { m_cancel = cancel; }
    // Called on the import's thread as each stage begins.
    void setStageReport(std::function<void(ImportStage)> report)
    {
        m_stageReport = std::move(report);
    }
    // Asked just before the commit instead of the cancel flag: false rolls the run back as a
    // cancel. Lets the owner decide, in one step, whether a cancel came first or the commit.
    void setCommitGate(std::function<bool()> mayCommit) { m_mayCommit = std::move(mayCommit); }

    // dir is the service directory (ending in "/"). A missing or unreadable file gives
    // filesFound false and leaves the database alone. A database failure on the way (locked,
    // disk full) throws DbError with SQLite's text, a damaged file DamagedLicenceDbError; a
    // file that fails while it is read throws IoError. In each case the table is as it was.
    ImportResult run(const QString& dir, const ImportOptions& options);

private:
    bool cancelled() const { return m_cancel && m_cancel->load(std::memory_order_relaxed); }
    void reportStage(ImportStage stage) const
    {
        if (m_stageReport)
            m_stageReport(stage);
    }

    QString m_path;
    ImportProgress m_progress;
    int m_intervalMs = 200;
    const std::atomic<bool>* m_cancel = nullptr;
    std::function<void(ImportStage)> m_stageReport;
    std::function<bool()> m_mayCommit;
};

// Runs an import on the calling thread with the data module's licence connection closed
// meanwhile and opened again afterwards, in its normal settings. A damaged licence database
// is set aside and replaced by the template, and the DbError thrown says so.
ImportResult importLicences(data::DataModule& dm, const QString& dir, const ImportOptions& options,
                            const ImportProgress& progress = {}, int intervalMs = 200);

// Opens the data module's licence connection again after an import that ran on a connection
// of its own. With the text of a damaged-file failure, the file is set aside and replaced
// first; the message saying so is returned (empty otherwise).
QString reopenAfterImport(data::DataModule& dm, const QString& damagedFailure = {});

// "754.31": whole seconds, a point and the first two decimals, cut off, never rounded.
QString elapsedText(qint64 nanoseconds);

// The closing message of a completed import.
QString importMessage(const ImportResult& result);

// Deletes every file directly inside dir whose name does not begin with "."; folders and
// what they hold stay. A file that cannot be deleted is passed over.
void cleardownloads(const QString& dir);

} // namespace vandrel::licence
