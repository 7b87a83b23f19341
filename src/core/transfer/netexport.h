#pragma once

#include <QString>
#include <memory>

class QTemporaryDir;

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

// What an import reads: a database file, and the private folder an archive was unpacked
// into for it, which goes (with what is in it) when this does.
class ImportSource
{
public:
    ImportSource();
    ImportSource(QString file, std::unique_ptr<QTemporaryDir> unpacked);
    ImportSource(ImportSource&&) noexcept;
    ImportSource& operator=(ImportSource&&) noexcept;
    ~ImportSource();

    // The database to merge; empty when nothing was found.
    const QString& path() const { return m_file; }
    bool found() const { return !m_file.isEmpty(); }

private:
    QString m_file;
    std::unique_ptr<QTemporaryDir> m_unpacked;
};

// Finds what to import in dir (ending in "/"): QZexport.zip is unpacked into a private
// temporary folder, or else a QZexport.db already in dir is used. Nothing in dir is written,
// changed or removed: it may be a USB stick or a mail program's folder. The source is empty
// when neither gives a database (no archive, a damaged archive, no such directory). An archive
// refused as unsafe (an entry leading outside the folder, a link, a deflate bomb) throws
// UnsafeArchiveError, whose text says so.
ImportSource findImportFile(const QString& dir);

// "No import file was found in " ... for a directory without either file.
QString noImportFileMessage(const QString& dir);

} // namespace vandrel
