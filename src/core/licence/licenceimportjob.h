#pragma once

#include "core/app/threadinbox.h"
#include "core/licence/licencefetch.h"
#include "core/licence/licenceimport.h"

#include <QObject>
#include <atomic>
#include <thread>

namespace vandrel::data {
class DataModule;
}

namespace vandrel::licence {

// One licence update after its downloads: the archives to extract, if any, and the import of
// the extracted files.
struct ImportPlan
{
    QString dir; // where the archives are extracted and EN.dat and HD.dat read, ending in "/"
    ImportOptions options;
    bool unpack = false;
    // What is extracted; when empty, what the download leaves in dir.
    ArchiveSet archives{};
    // The archives are the operator's, taken from where they lie: they are never deleted, and
    // dir is a folder of this run alone, removed when it ends.
    bool ownArchives = false;
    bool deleteArchives = true; // after each extraction; can be changed while the job runs
};

struct ImportOutcome
{
    enum class Status
    {
        Done,      // result holds the counts
        NoFiles,   // EN.dat or HD.dat could not be read: nothing was changed
        Cancelled, // stopped on request: the table holds the rows it had
        Failed     // message says why; the table holds the rows it had
    };
    Status status = Status::Failed;
    ImportResult result;
    QString message;
    bool damaged = false; // the licence database was found damaged and has been replaced
};

// Runs a licence update on a thread of its own, so that the windows stay usable meanwhile.
// The data module's licence connection is closed while the job runs (look-ups are refused
// with importRunningMessage()) and opened again before ended() is emitted. The worker gets
// values only: paths, options and the flags below, never the data module.
class LicenceImportJob : public QObject
{
    Q_OBJECT

public:
    explicit LicenceImportJob(data::DataModule& dm, QObject* parent = nullptr);
    // Cancels a run still going and waits for its rollback.
    ~LicenceImportJob() override;
    LicenceImportJob(const LicenceImportJob&) = delete;
    LicenceImportJob& operator=(const LicenceImportJob&) = delete;

    // False, doing nothing, while a run is going.
    bool start(const ImportPlan& plan);
    // Asks the run to stop; ended() then follows with Cancelled. False when the commit has
    // begun: the run then ends as it would have (stage Saving says so, as it begins).
    bool cancel();
    void setDeleteArchives(bool deleteArchives);
    bool isRunning() const { return m_running; }

Q_SIGNALS:
    void extracting();
    void progressed(qint64 done, qint64 total);
    void stageBegun(vandrel::licence::ImportStage stage);
    void ended(const vandrel::licence::ImportOutcome& outcome);

private:
    // On the worker thread; throws nothing.
    ImportOutcome work(const ImportPlan& plan, const QString& databasePath);
    // Back on the owner's thread.
    void finish(ImportOutcome outcome);
    void join();

    data::DataModule& m_dm;
    ThreadInbox m_inbox; // joined before it goes: declared before the thread
    std::thread m_thread;
    // Whether a cancel or the commit came first, decided in one step.
    enum Phase : int
    {
        Working,
        Cancelling,
        Saving
    };
    std::atomic<int> m_phase{Working};
    std::atomic<bool> m_cancel{false}; // read by the extraction and the import
    std::atomic<bool> m_deleteArchives{true};
    bool m_running = false;
};

} // namespace vandrel::licence
