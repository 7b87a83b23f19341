#include "core/files/fileops.h"

#include "core/app/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <atomic>
#include <memory>
#include <sys/stat.h>
#include <zip.h>

namespace vandrel {

namespace {

constexpr qint64 copyChunk = qint64{1024} * 1024;

QString zipErrorText(zip_error_t* error)
{
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

QString zipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    QString text = zipErrorText(&error);
    zip_error_fini(&error);
    return text;
}

struct ZipCloser
{
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

struct ZipFileCloser
{
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipFileHandle = std::unique_ptr<zip_file_t, ZipFileCloser>;

// Where an entry would be written, or empty text when its name would leave the target.
QString entryTarget(const QString& root, const QString& name)
{
    if (name.isEmpty() || name.startsWith(u'/') || name.contains(QChar(0)))
        return {};
    const QStringList parts = name.split(u'/', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return {};
    for (const QString& part : parts) {
        if (part == u".." || part == u".")
            return {};
    }
    return root + u'/' + parts.join(u'/');
}

bool isSymlinkEntry(zip_t* archive, zip_uint64_t index)
{
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &opsys, &attributes) != 0)
        return false;
    if (opsys != ZIP_OPSYS_UNIX)
        return false;
    return ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

struct PlannedEntry
{
    zip_uint64_t index;
    QString target;
    bool directory;
    qint64 size;
};

// A directory below root, made when missing; refuses a path whose existing part leads
// elsewhere (a symbolic link placed in the target beforehand).
void makeInside(const QString& root, const QString& canonicalRoot, const QString& dir)
{
    if (!QDir().mkpath(dir))
        throw IoError(QStringLiteral("Unable to create directory %1").arg(dir));
    const QString canonical = QFileInfo(dir).canonicalFilePath();
    if (canonical != canonicalRoot && !canonical.startsWith(canonicalRoot + u'/'))
        throw IoError(QStringLiteral("Archive entry directory %1 lies outside %2").arg(dir, root));
}

// Writes the planned entries; `written` receives each file's path before its first byte, so
// that the caller can remove a partial one too.
// Returns false when the cancel flag stopped it.
bool extractPlanned(zip_t* archive, const QString& archivePath, const QString& root,
                    const QString& canonicalRoot, const QList<PlannedEntry>& plan,
                    QStringList& written, const std::atomic<bool>* cancel)
{
    QByteArray buffer(copyChunk, Qt::Uninitialized);
    for (const PlannedEntry& entry : plan) {
        if (entry.directory) {
            makeInside(root, canonicalRoot, entry.target);
            continue;
        }
        makeInside(root, canonicalRoot, QFileInfo(entry.target).absolutePath());

        ZipFileHandle in(zip_fopen_index(archive, entry.index, 0));
        if (!in)
            throw IoError(archivePath + u": " + zipErrorText(zip_get_error(archive)));
        // A file (or a link planted there) of the same name is replaced, never followed.
        QFile out(entry.target);
        if (QFileInfo(entry.target).isSymLink() || out.exists())
            QFile::remove(entry.target);
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
            throw IoError(entry.target + u": " + out.errorString());
        written.append(entry.target);
        qint64 done = 0;
        for (;;) {
            if (cancel && cancel->load(std::memory_order_relaxed))
                return false;
            const zip_int64_t n = zip_fread(in.get(), buffer.data(), zip_uint64_t(buffer.size()));
            if (n < 0)
                throw IoError(archivePath + u": " + zipErrorText(zip_file_get_error(in.get())));
            if (n == 0)
                break;
            done += n;
            // The sizes were checked against the bounds; an entry that delivers more than it
            // declares is refused rather than trusted.
            if (done > entry.size)
                throw UnsafeArchiveError(QStringLiteral("%1: entry %2 is larger than it declares")
                                             .arg(archivePath, entry.target));
            if (out.write(buffer.constData(), n) != n)
                throw IoError(entry.target + u": " + out.errorString());
        }
    }
    return true;
}

} // namespace

QString zipfile(const QString& path, bool deleteSource)
{
    const QFileInfo source(path);
    if (!source.isFile())
        throw IoError(QStringLiteral("Unable to open file \"%1\": No such file").arg(path));
    const QString bare = source.fileName();
    const qsizetype dot = bare.lastIndexOf(u'.');
    const QString archiveName = (dot < 0 ? QString() : bare.left(dot)) + u".zip";
    QString archivePath = source.absolutePath() + u'/' + archiveName;

    int code = 0;
    const QByteArray archiveBytes = QFile::encodeName(archivePath);
    ZipHandle archive(zip_open(archiveBytes.constData(), ZIP_CREATE | ZIP_TRUNCATE, &code));
    if (!archive)
        throw IoError(archivePath + u": " + zipErrorText(code));

    const QByteArray sourceBytes = QFile::encodeName(source.absoluteFilePath());
    zip_source_t* data = zip_source_file(archive.get(), sourceBytes.constData(), 0, -1);
    if (!data)
        throw IoError(path + u": " + zipErrorText(zip_get_error(archive.get())));
    const QByteArray entryName = bare.toUtf8();
    if (zip_file_add(archive.get(), entryName.constData(), data,
                     ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(data);
        throw IoError(path + u": " + zipErrorText(zip_get_error(archive.get())));
    }
    // zip_close writes everything to a temporary file and renames it into place, so the
    // archive is complete (or absent) before the source may go.
    if (zip_close(archive.get()) != 0)
        throw IoError(archivePath + u": " + zipErrorText(zip_get_error(archive.get())));
    // zip_close has freed the archive.
    static_cast<void>(archive.release());

    if (deleteSource && QFileInfo(archivePath) != source && !QFile::remove(path))
        throw IoError(QStringLiteral("Unable to delete file %1").arg(path));
    return archivePath;
}

QStringList unzipfile(const QString& targetDir, const QString& archiveName, bool deleteArchive,
                      qint64 maxBytes, const std::atomic<bool>* cancel)
{
    const QFileInfo target(targetDir);
    if (!target.isDir())
        throw IoError(QStringLiteral("Directory %1 does not exist").arg(targetDir));
    // Clean paths, so that messages and the paths returned read as the user would write them.
    const QString root = QDir::cleanPath(target.absoluteFilePath());
    const QString canonicalRoot = target.canonicalFilePath();
    const QString archivePath = QDir::cleanPath(
        QDir::isAbsolutePath(archiveName) ? archiveName : root + u'/' + archiveName);

    int code = 0;
    const QByteArray archiveBytes = QFile::encodeName(archivePath);
    ZipHandle archive(zip_open(archiveBytes.constData(), ZIP_RDONLY, &code));
    if (!archive)
        throw IoError(archivePath + u": " + zipErrorText(code));

    // Every entry is checked before the first byte is written, so a hostile archive leaves
    // the target untouched.
    const qint64 archiveSize = QFileInfo(archivePath).size();
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    QList<PlannedEntry> plan;
    plan.reserve(count);
    qint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive.get(), index, 0, &st) != 0)
            throw IoError(archivePath + u": " + zipErrorText(zip_get_error(archive.get())));
        const QString name = QString::fromUtf8(st.name);
        const QString path = entryTarget(root, name);
        if (path.isEmpty())
            throw UnsafeArchiveError(QStringLiteral("%1: entry \"%2\" would be written outside %3")
                                         .arg(archivePath, name, root));
        if (isSymlinkEntry(archive.get(), index))
            throw UnsafeArchiveError(
                QStringLiteral("%1: entry \"%2\" is a symbolic link, not extracted")
                    .arg(archivePath, name));
        const bool directory = name.endsWith(u'/');
        const qint64 size = (st.valid & ZIP_STAT_SIZE) ? qint64(st.size) : 0;
        if (size < 0 || size > maxBytes || total > maxBytes - size)
            throw UnsafeArchiveError(
                QStringLiteral("%1: the archive would expand to more than %2 bytes")
                    .arg(archivePath)
                    .arg(maxBytes));
        // The compressed size is the archive's own claim: it counts for no more than the
        // whole archive file.
        const qint64 packed =
            (st.valid & ZIP_STAT_COMP_SIZE) && st.comp_size < zip_uint64_t(archiveSize)
                ? qint64(st.comp_size)
                : archiveSize;
        if (size > ratioFreeEntryBytes && size / maxCompressionRatio > packed)
            throw UnsafeArchiveError(
                QStringLiteral("%1: entry \"%2\" would expand from %3 to %4 bytes, more than "
                               "%5 times its packed size")
                    .arg(archivePath, name)
                    .arg(packed)
                    .arg(size)
                    .arg(maxCompressionRatio));
        total += size;
        plan.append({index, path, directory, size});
    }
    const QStorageInfo storage(root);
    if (storage.isValid() && storage.bytesAvailable() >= 0 && total > storage.bytesAvailable())
        throw IoError(QStringLiteral("%1: %2 bytes to extract, only %3 free in %4")
                          .arg(archivePath)
                          .arg(total)
                          .arg(storage.bytesAvailable())
                          .arg(root));

    // A half-extracted archive is worth nothing and may be mistaken for a whole one.
    const auto removeWritten = [](const QStringList& paths) {
        for (const QString& path : paths)
            QFile::remove(path);
    };
    QStringList written;
    try {
        if (!extractPlanned(archive.get(), archivePath, root, canonicalRoot, plan, written,
                            cancel)) {
            removeWritten(written);
            return {};
        }
    } catch (const Error&) {
        removeWritten(written);
        throw;
    }
    archive.reset();

    if (deleteArchive && !QFile::remove(archivePath))
        throw IoError(QStringLiteral("Unable to delete file %1").arg(archivePath));
    return written;
}

void mergefiles(const QStringList& sources, const QString& dest)
{
    QFile out(dest);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw IoError(dest + u": " + out.errorString());
    try {
        QByteArray buffer(copyChunk, Qt::Uninitialized);
        for (const QString& name : sources) {
            if (name.isEmpty())
                continue;
            QFile in(name);
            if (!in.open(QIODevice::ReadOnly))
                throw IoError(
                    QStringLiteral("Unable to open file \"%1\": %2").arg(name, in.errorString()));
            for (;;) {
                const qint64 n = in.read(buffer.data(), buffer.size());
                if (n < 0)
                    throw IoError(name + u": " + in.errorString());
                if (n == 0)
                    break;
                if (out.write(buffer.constData(), n) != n)
                    throw IoError(dest + u": " + out.errorString());
            }
        }
        out.close();
        if (out.error() != QFileDevice::NoError)
            throw IoError(dest + u": " + out.errorString());
    } catch (const Error&) {
        out.close();
        // Only a file of our own making goes; a device given as the destination stays.
        if (QFileInfo(dest).isFile())
            QFile::remove(dest);
        throw;
    }
}

QStringList databaseSideFiles(const QString& path)
{
    return {path + QStringLiteral("-journal"), path + QStringLiteral("-wal"),
            path + QStringLiteral("-shm")};
}

void removeDatabaseFile(const QString& path)
{
    // The database first: should it stay, it keeps the log that holds its latest commits.
    for (const QString& name : QStringList{path} + databaseSideFiles(path)) {
        QFile f(name);
        if ((f.exists() || QFileInfo(name).isSymLink()) && !f.remove())
            throw IoError(QStringLiteral("Cannot delete \"%1\": %2").arg(name, f.errorString()));
    }
}

} // namespace vandrel
