#pragma once

#include <QString>
#include <QStringList>

namespace vandrel {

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

// Extracts every entry of the archive `archiveName` (absolute, or relative to targetDir)
// into targetDir, replacing files of the same name. Entries whose names would land outside
// targetDir (`..`, absolute names, symbolic links) and archives that would expand beyond
// maxBytes or the free space are refused before anything is written. With deleteArchive
// the archive is removed after a successful extraction. Returns the paths written.
QStringList unzipfile(const QString& targetDir, const QString& archiveName, bool deleteArchive,
                      qint64 maxBytes = maxExtractedBytes);

// Creates or truncates `dest`, then appends to it the content of every non-empty name of
// `sources`, in order. A source that cannot be opened ends the merge with IoError (what was
// joined so far stays); a read failure inside one source is passed over.
void mergefiles(const QStringList& sources, const QString& dest);

// The files SQLite keeps beside a database: its rollback journal, write-ahead log and
// shared-memory index. SQLite reads them into whatever database next bears that name.
QStringList databaseSideFiles(const QString& path);

// Deletes an SQLite database file and its side files, so that a leftover log or journal
// cannot bring old pages back into a new file of the same name. Missing files are fine; one
// that exists and cannot be deleted throws IoError.
void removeDatabaseFile(const QString& path);

} // namespace vandrel
