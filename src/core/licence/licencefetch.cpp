#include "core/licence/licencefetch.h"

#include "core/app/errors.h"
#include "core/files/fileops.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <array>

namespace vandrel::licence {

namespace {

constexpr std::array<const char16_t*, 6> days = {u"mon", u"tue", u"wed", u"thu", u"fri", u"sat"};

QString day(qsizetype i)
{
    return QString::fromUtf16(days[size_t(i)]);
}

QString completeArchive(Service service)
{
    return service == Service::Gmrs ? QStringLiteral("l_gmrs.zip") : QStringLiteral("l_amat.zip");
}

QString dailyArchive(Service service, const QString& dayName)
{
    return (service == Service::Gmrs ? u"l_gm_" : u"l_am_") + dayName + u".zip";
}

QString localDayArchive(const QString& dayName)
{
    return dayName + u"_fcc.zip";
}

// Moves dir/from to dir/to, replacing it.
void renameReplacing(const QString& dir, const QString& from, const QString& to)
{
    QFile::remove(dir + to);
    if (!QFile::rename(dir + from, dir + to))
        throw IoError(QStringLiteral("Unable to rename %1 to %2").arg(dir + from, dir + to));
}

void removeFile(const QString& path)
{
    if (QFile::exists(path) && !QFile::remove(path))
        throw IoError(QStringLiteral("Unable to delete file %1").arg(path));
}

} // namespace

QUrl serviceBaseUrl()
{
    return QUrl(QStringLiteral("https://" VANDREL_FCC_HOST));
}

QList<net::DownloadItem> archivesToFetch(Service service, RunState::UpdateKind kind,
                                         const QUrl& base, const QString& dir)
{
    const QString root = base.toString(QUrl::StripTrailingSlash);
    QList<net::DownloadItem> items;
    if (kind == RunState::UpdateKind::Full) {
        items.append({QUrl(root + u"/download/pub/uls/complete/" + completeArchive(service)),
                      dir + completeArchive(service)});
        return items;
    }
    for (qsizetype i = 0; i < qsizetype(days.size()); ++i)
        items.append({QUrl(root + u"/download/pub/uls/daily/" + dailyArchive(service, day(i))),
                      dir + localDayArchive(day(i))});
    return items;
}

bool unpackArchives(Service service, RunState::UpdateKind kind, const QString& dir,
                    const std::function<bool()>& deleteArchives, const std::atomic<bool>* cancel)
{
    const auto stopped = [cancel] {
        return cancel && cancel->load(std::memory_order_relaxed);
    };
    const QString en = QStringLiteral("EN.dat");
    const QString hd = QStringLiteral("HD.dat");
    // EN.dat and HD.dat left by an earlier run must never pass for this run's: an archive
    // without them leaves none, and the import says that no files were found.
    // The amateur file (class, previous call sign) is optional: GMRS archives hold none.
    const QString am = QStringLiteral("AM.dat");
    removeFile(dir + en);
    removeFile(dir + hd);
    removeFile(dir + am);
    if (kind == RunState::UpdateKind::Full) {
        unzipfile(dir, completeArchive(service), deleteArchives(), maxExtractedBytes, cancel);
        return !stopped();
    }
    QStringList enDays, hdDays, amDays;
    for (qsizetype i = 0; i < qsizetype(days.size()); ++i) {
        const QString enDay = day(i) + u"_en.dat";
        const QString hdDay = day(i) + u"_hd.dat";
        // A day without changes comes as an archive holding only `counts`: last week's
        // files of that day are not this week's.
        const QString amDay = day(i) + u"_am.dat";
        removeFile(dir + enDay);
        removeFile(dir + hdDay);
        removeFile(dir + amDay);
        const QStringList written =
            unzipfile(dir, localDayArchive(day(i)), deleteArchives(), maxExtractedBytes, cancel);
        if (stopped())
            return false;
        const auto wrote = [&](const QString& name) {
            const QString path = QDir::cleanPath(dir + name);
            return std::any_of(written.begin(), written.end(),
                               [&](const QString& w) { return QDir::cleanPath(w) == path; });
        };
        const bool hasEn = wrote(en);
        const bool hasHd = wrote(hd);
        if (hasEn != hasHd) {
            // The import pairs the lines of the two files by position: one without the
            // other would pair every later day's licences wrongly.
            throw IoError(
                QStringLiteral("%1 holds %2 without %3")
                    .arg(dir + localDayArchive(day(i)), hasEn ? en : hd, hasEn ? hd : en));
        }
        if (!hasEn)
            continue;
        renameReplacing(dir, en, enDay);
        renameReplacing(dir, hd, hdDay);
        enDays << dir + enDay;
        hdDays << dir + hdDay;
        if (wrote(am)) {
            renameReplacing(dir, am, amDay);
            amDays << dir + amDay;
        }
    }
    mergefiles(enDays, dir + en);
    mergefiles(hdDays, dir + hd);
    if (!amDays.isEmpty())
        mergefiles(amDays, dir + am);
    return true;
}

} // namespace vandrel::licence
