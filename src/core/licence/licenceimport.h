#pragma once

#include "core/app/runstate.h"
#include "core/licence/service.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace vandrel::data {
class DataModule;
}

namespace vandrel::licence {

// Said when EN.dat or HD.dat of the service directory cannot be read.
QString noImportFilesMessage();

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
    qint64 processed = 0;    // records that passed the state filter
    qint64 total = 0;        // records considered: the smaller line count of the two files
    qint64 elapsedNs = 0;
};

// Called a few times per second with the records done so far out of the total, also while
// SQLite works on its own (emptying the table, making the index), so that a window can
// repaint. It must not touch the licence database.
using ImportProgress = std::function<void(qint64 done, qint64 total)>;

// Turns the service directory's EN.dat and HD.dat into rows of GEN or HEN: line i of one
// file with line i of the other, 23 entity fields and 4 header fields a row, and the licence
// connection back in its normal settings afterwards. Both files are read a buffer at a time,
// in step. The whole run is one journaled transaction: until its commit the table keeps the
// rows it had, and a run that fails or is killed (during the commit too) leaves them there
// and the file whole. A Full run replaces the rows, a Weekly one adds to them.
class LicenceImport
{
public:
    explicit LicenceImport(data::DataModule& dm) : m_dm(dm) {}

    void setProgress(ImportProgress progress, int intervalMs = 200)
    {
        m_progress = std::move(progress);
        m_intervalMs = intervalMs;
    }

    // dir is the service directory (ending in "/"). A missing or unreadable file gives
    // filesFound false and leaves the database alone. A database failure on the way (locked,
    // disk full) throws DbError with SQLite's text after the licence connection has been put
    // back into its normal state with the table as it was; a file that fails while it is read
    // throws IoError the same way. A licence database found damaged is set aside and replaced
    // by the template, and the DbError says so.
    ImportResult run(const QString& dir, const ImportOptions& options);

private:
    // Puts the licence connection back after the failure whose text is given; returns the
    // message of a damaged file that was set aside, or empty text.
    QString settleAfterFailure(const QString& failure);

    data::DataModule& m_dm;
    ImportProgress m_progress;
    int m_intervalMs = 200;
};

// "754.31": whole seconds, a point and the first two decimals, cut off, never rounded.
QString elapsedText(qint64 nanoseconds);

// The closing message of a completed import.
QString importMessage(const ImportResult& result);

// Deletes every file directly inside dir whose name does not begin with "."; folders and
// what they hold stay. A file that cannot be deleted is passed over.
void cleardownloads(const QString& dir);

} // namespace vandrel::licence
