#pragma once

#include "core/app/errors.h"

#include <QString>
#include <QStringList>
#include <atomic>

namespace vandrel {

// An archive refused for what it holds rather than for being unreadable: an entry that would
// land outside the target, a symbolic link, or sizes that no genuine archive has.
class UnsafeArchiveError : public IoError
{
public:
    using IoError::IoError;
};

// File operations shared by the licence download and the data transfer. All paths are
// absolute; none of these change the process's working directory. Failures throw IoError
// (app/errors.h) carrying the path and the library's or the system's message.

// Packs the file at `path` into an archive beside it, named after the file up to its last
// "." plus ".zip" (a name without "." gives ".zip"), holding the file under its bare name.
// Returns the archive's path. With deleteSource the file is removed once the archive is
// complete.
QString zipfile(const QString& path, bool deleteSource);

// Default bound on the bytes one archive may expand to: far above the complete licence
// archives (under 2 GB), far below what would fill a disk unnoticed.
inline constexpr qint64 maxExtractedBytes = qint64(16) * 1024 * 1024 * 1024;

// Bound on how many times an entry may grow when extracted. The FCC members grow at most
// about 6 times, an export of many alike check-ins about 18 times; a deflate bomb grows
// about 1000 times.
inline constexpr qint64 maxCompressionRatio = 100;
// Entries up to this size are never refused for their ratio: an export of a nearly empty
// database is mostly zero pages and grows about 55 times.
inline constexpr qint64 ratioFreeEntryBytes = qint64(1024) * 1024;

// Extracts every entry of the archive `archiveName` (absolute, or relative to targetDir)
// into targetDir, replacing files of the same name. Entries whose names would land outside
// targetDir (`..`, absolute names, symbolic links), entries that grow more than
// maxCompressionRatio times, and archives that would expand beyond maxBytes are refused with
// UnsafeArchiveError before anything is written; an archive larger than the free space is
// refused with IoError. When extraction fails part way, the files it wrote are removed. The
// archive is kept on every failure; with deleteArchive it is removed after a successful
// extraction. Returns the paths written. Once the cancel flag is set, extraction stops, removes
// what it wrote, keeps the archive and returns nothing.
QStringList unzipfile(const QString& targetDir, const QString& archiveName, bool deleteArchive,
                      qint64 maxBytes = maxExtractedBytes,
                      const std::atomic<bool>* cancel = nullptr);

// Creates or truncates `dest`, then appends to it the content of every non-empty name of
// `sources`, in order. Any failure (a source that cannot be opened or read, a write that
// falls short, as on a full disk) ends the merge with IoError and removes the incomplete
// destination, so that it is never taken for a whole one.
void mergefiles(const QStringList& sources, const QString& dest);

// The files SQLite keeps beside a database: its rollback journal, write-ahead log and
// shared-memory index. SQLite reads them into whatever database next bears that name.
QStringList databaseSideFiles(const QString& path);

// Deletes an SQLite database file and its side files, so that a leftover log or journal
// cannot bring old pages back into a new file of the same name. Missing files are fine; one
// that exists and cannot be deleted throws IoError.
void removeDatabaseFile(const QString& path);

} // namespace vandrel
