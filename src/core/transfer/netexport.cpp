#include "core/transfer/netexport.h"

#include "core/app/errors.h"
#include "core/data/sqlite.h"
#include "core/files/fileops.h"
#include "core/text/bidi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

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
        result.message = QStringLiteral("Created ") + isolated(result.archive);
    else
        result.message = QStringLiteral("FAILED to create ") + isolated(result.archive) + u'.';
    return result;
}

ImportSource::ImportSource() = default;
ImportSource::ImportSource(QString file, std::unique_ptr<QTemporaryDir> unpacked)
    : m_file(std::move(file)), m_unpacked(std::move(unpacked))
{}
ImportSource::ImportSource(ImportSource&&) noexcept = default;
ImportSource& ImportSource::operator=(ImportSource&&) noexcept = default;
ImportSource::~ImportSource() = default;

ImportSource findImportFile(const QString& dir)
{
    const QString archive = dir + ExportZipName;
    if (QFileInfo(archive).isFile()) {
        const QString absolute = QDir::cleanPath(QFileInfo(archive).absoluteFilePath());
        // Made private to this user (mode 0700) and removed with everything in it afterwards.
        auto unpacked = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                                        QStringLiteral("/vandrel-import-XXXXXX"));
        if (!unpacked->isValid())
            throw IoError(QStringLiteral("Unable to make a temporary folder to unpack ") +
                          isolated(archive) + QStringLiteral(" into: ") + unpacked->errorString());
        try {
            unzipfile(unpacked->path(), absolute, false);
            const QString db = unpacked->filePath(ExportDbName);
            if (QFileInfo(db).isFile())
                return {db, std::move(unpacked)};
        } catch (const UnsafeArchiveError& e) {
            // Refused for what it holds: an older database beside it is not what the user
            // meant to import either.
            QString reason = e.text();
            if (reason.startsWith(absolute + u": "))
                reason = reason.mid(absolute.size() + 2);
            throw UnsafeArchiveError(
                QStringLiteral("The archive ") + isolated(QDir::cleanPath(archive)) +
                QStringLiteral(" is unsafe and was not imported: ") + reason + u'.');
        } catch (const Error&) {
            // One that cannot be read: a database copied there by hand is imported instead.
        }
    }
    const QString db = dir + ExportDbName;
    return QFileInfo(db).isFile() ? ImportSource(db, nullptr) : ImportSource();
}

QString noImportFileMessage(const QString& dir)
{
    return QStringLiteral("No import file was found in ") + isolated(dir) +
           QStringLiteral(". No QZexport.zip or QZexport.db file was found.");
}

} // namespace vandrel
