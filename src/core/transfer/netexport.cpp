#include "core/transfer/netexport.h"

#include "core/app/errors.h"
#include "core/data/sqlite.h"
#include "core/files/fileops.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vandrel {

ExportResult exportNetData(data::Connection& ndb, const QString& exportDir)
{
    const QString db = exportDir + ExportDbName;
    ExportResult result;
    result.archive = exportDir + ExportZipName;
    // Whatever an earlier export left; a file that is not there is no failure.
    QFile::remove(db);
    QFile::remove(result.archive);

    // The path is bound, never spliced: quotes, spaces and any letters are safe in it.
    data::Statement vacuum = ndb.prepare(QStringLiteral("VACUUM INTO ?1"));
    vacuum.bind(1, db);
    vacuum.run();

    zipfile(db, true);

    result.created = QFileInfo::exists(result.archive);
    if (result.created)
        result.message = QStringLiteral("Created ") + result.archive;
    else
        result.message = QStringLiteral("FAILED to create ") + result.archive + u'.';
    return result;
}

QString findImportFile(const QString& dir)
{
    const QString db = dir + ExportDbName;
    try {
        unzipfile(dir, ExportZipName, true);
    } catch (const UnsafeArchiveError& e) {
        // Refused for what it holds: an older database beside it is not what the user meant
        // to import either.
        const QString archive = QDir::cleanPath(dir + ExportZipName);
        QString reason = e.text();
        if (reason.startsWith(archive + u": "))
            reason = reason.mid(archive.size() + 2);
        throw UnsafeArchiveError(QStringLiteral("The archive ") + archive +
                                 QStringLiteral(" is unsafe and was not imported: ") + reason +
                                 u'.');
    } catch (const Error&) {
        // No archive, or one that cannot be read: a database left by an earlier import (or
        // copied there by hand) is imported instead.
    }
    return QFileInfo(db).isFile() ? db : QString();
}

QString noImportFileMessage(const QString& dir)
{
    return QStringLiteral("No import file was found in ") + dir +
           QStringLiteral(". No QZexport.zip or QZexport.db file was found.");
}

} // namespace vandrel
