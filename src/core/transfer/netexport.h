#pragma once

#include <QString>

namespace vandrel::data {
class Connection;
}

namespace vandrel {

// The file names of an export: one archive holding one SQLite database.
inline const QString ExportDbName = QStringLiteral("QZexport.db");
inline const QString ExportZipName = QStringLiteral("QZexport.zip");

struct ExportResult
{
    QString archive; // exportDir + QZexport.zip
    bool created = false;
    QString message; // what the user is told
};

// Writes a compacted copy of the whole net database into exportDir (ending in "/") as
// QZexport.zip, replacing an earlier export; no QZexport.db is left beside it. Throws DbError
// when the copy cannot be written (a missing directory, for instance) and IoError when the
// archive cannot.
ExportResult exportNetData(data::Connection& ndb, const QString& exportDir);

// Finds what to import in dir (ending in "/"): QZexport.zip is extracted there and removed,
// or else a QZexport.db already there is used. Returns the database's path, or empty text when
// neither gives one (no archive, a damaged archive, no such directory). An archive refused as
// unsafe (an entry leading outside dir, a link, a deflate bomb) throws UnsafeArchiveError,
// whose text says so; the archive stays and nothing is written.
QString findImportFile(const QString& dir);

// "No import file was found in " ... for a directory without either file.
QString noImportFileMessage(const QString& dir);

} // namespace vandrel
