#include "core/licence/licencefetch.h"

#include "core/files/fileops.h"

#include <QFile>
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

// Moves dir/from to dir/to, replacing it; a missing source is passed over.
void renameReplacing(const QString& dir, const QString& from, const QString& to)
{
    if (!QFile::exists(dir + from))
        return;
    QFile::remove(dir + to);
    QFile::rename(dir + from, dir + to);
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

void unpackArchives(Service service, RunState::UpdateKind kind, const QString& dir,
                    const std::function<bool()>& deleteArchives)
{
    if (kind == RunState::UpdateKind::Full) {
        unzipfile(dir, completeArchive(service), deleteArchives());
        return;
    }
    for (qsizetype i = 0; i < qsizetype(days.size()); ++i) {
        unzipfile(dir, localDayArchive(day(i)), deleteArchives());
        renameReplacing(dir, QStringLiteral("EN.dat"), day(i) + u"_en.dat");
        renameReplacing(dir, QStringLiteral("HD.dat"), day(i) + u"_hd.dat");
    }
    QStringList en, hd;
    for (qsizetype i = 0; i < qsizetype(days.size()); ++i) {
        if (QFile::exists(dir + day(i) + u"_en.dat"))
            en << dir + day(i) + u"_en.dat";
        if (QFile::exists(dir + day(i) + u"_hd.dat"))
            hd << dir + day(i) + u"_hd.dat";
    }
    mergefiles(en, dir + u"EN.dat");
    mergefiles(hd, dir + u"HD.dat");
}

} // namespace vandrel::licence
