/*
 * Turns an update of FCC licence data into archive names, download items and finally the EN.dat,
 * HD.dat and AM.dat files an import reads. A set of archives comes from one of three places: the
 * names the download writes, a search of the service directory, or files picked by hand;
 * extraction then treats them alike. Everything for one day hangs on its lower-case three-letter
 * name, whose place in one table gives the Monday-first order. Directories are joined to file
 * names by plain concatenation, so `dir` must end with a separator. Extraction and joining follow
 * the order of the set, which therefore has to be in day order beforehand.
 */
#include "core/licence/licencefetch.h"

#include "core/app/errors.h"
#include "core/files/fileops.h"
#include "core/text/bidi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <array>

namespace vandrel::licence {

namespace {

// The days the download fetches; an archive of Sunday that the operator brings is taken too,
// after Saturday.
constexpr std::array<const char16_t*, 7> weekDays = {u"mon", u"tue", u"wed", u"thu",
                                                     u"fri", u"sat", u"sun"};
// Counts from the front of weekDays, so indexes 0 to 5 are fetched and day(fetchedDays - 1) is
// "sat", the last day named in messages. Reordering the table would change both.
constexpr qsizetype fetchedDays = 6;

// The index is not checked: i must lie in 0 to 6.
QString day(qsizetype i)
{
    return QString::fromUtf16(weekDays[size_t(i)]);
}

// Compares exactly, so the caller lowers the case first: "tue" gives 1, "Tue" gives -1. The -1
// also serves as the test for three letters that name no day.
qsizetype dayIndex(const QString& name)
{
    for (qsizetype i = 0; i < qsizetype(weekDays.size()); ++i) {
        if (day(i) == name)
            return i;
    }
    return -1;
}

QString completeArchive(Service service)
{
    return service == Service::Gmrs ? QStringLiteral("l_gmrs.zip") : QStringLiteral("l_amat.zip");
}

QString dailyPrefix(Service service)
{
    return service == Service::Gmrs ? QStringLiteral("l_gm_") : QStringLiteral("l_am_");
}

QString dailyArchive(Service service, const QString& dayName)
{
    return dailyPrefix(service) + dayName + u".zip";
}

// The name carries no service, so amateur and GMRS downloads would overwrite each other in a
// shared directory.
QString localDayArchive(const QString& dayName)
{
    return dayName + u"_fcc.zip";
}

// Moves dir/from to dir/to, replacing it.
void renameReplacing(const QString& dir, const QString& from, const QString& to)
{
    // QFile::rename refuses to overwrite, so the target has to go first. The result of the removal
    // needs no test: a target that is still there makes the rename fail, and that throws.
    QFile::remove(dir + to);
    if (!QFile::rename(dir + from, dir + to))
        throw IoError(QStringLiteral("Unable to rename %1 to %2").arg(dir + from, dir + to));
}

void removeFile(const QString& path)
{
    // A file that is not there is no failure; only one that exists and resists removal throws.
    if (QFile::exists(path) && !QFile::remove(path))
        throw IoError(QStringLiteral("Unable to delete file %1").arg(path));
}

// Of two archives for one day, the one written last.
void keepNewer(QList<Archive>& found, const Archive& archive)
{
    // Taken by reference, so a newer archive replaces the earlier one in place and the list keeps
    // its order.
    for (Archive& earlier : found) {
        if (earlier.day != archive.day)
            continue;
        // Strictly newer: with equal times the archive found first stays.
        if (QFileInfo(archive.path).lastModified() > QFileInfo(earlier.path).lastModified())
            earlier = archive;
        // The list holds at most one entry a day, so the first match settles it, whichever archive
        // won.
        return;
    }
    found.append(archive);
}

void sortByDay(QList<Archive>& archives)
{
    std::stable_sort(archives.begin(), archives.end(), [](const Archive& a, const Archive& b) {
        return dayIndex(a.day) < dayIndex(b.day);
    });
}

} // namespace

QUrl serviceBaseUrl()
{
    // The host macro must expand to a string literal, since the compiler joins the two literals
    // into one.
    return QUrl(QStringLiteral("https://" VANDREL_FCC_HOST));
}

QList<net::DownloadItem> archivesToFetch(Service service, RunState::UpdateKind kind,
                                         const QUrl& base, const QString& dir)
{
    // The paths added below begin with a slash; a base ending in one would otherwise give two in a
    // row.
    const QString root = base.toString(QUrl::StripTrailingSlash);
    QList<net::DownloadItem> items;
    if (kind == RunState::UpdateKind::Full) {
        items.append({QUrl(root + u"/download/pub/uls/complete/" + completeArchive(service)),
                      dir + completeArchive(service)});
        return items;
    }
    // The remote and local names differ: for GMRS, index 0 fetches l_gm_mon.zip and stores it as
    // mon_fcc.zip.
    for (qsizetype i = 0; i < fetchedDays; ++i)
        items.append({QUrl(root + u"/download/pub/uls/daily/" + dailyArchive(service, day(i))),
                      dir + localDayArchive(day(i))});
    return items;
}

ArchiveSet fetchedArchives(Service service, RunState::UpdateKind kind, const QString& dir)
{
    ArchiveSet set{service, kind, {}};
    if (kind == RunState::UpdateKind::Full) {
        set.archives.append({QString(), dir + completeArchive(service)});
        return set;
    }
    // Built from names alone, without a look at the disk. The days and local names must match
    // those in archivesToFetch.
    for (qsizetype i = 0; i < fetchedDays; ++i)
        set.archives.append({day(i), dir + localDayArchive(day(i))});
    return set;
}

ArchiveSet findArchives(Service service, RunState::UpdateKind kind, const QString& dir)
{
    ArchiveSet set{service, kind, {}};
    // isFile rather than a mere existence test, so a folder that bears an archive's name is not
    // taken for one.
    const auto present = [](const QString& path) {
        return QFileInfo(path).isFile();
    };
    if (kind == RunState::UpdateKind::Full) {
        if (present(dir + completeArchive(service)))
            set.archives.append({QString(), dir + completeArchive(service)});
        return set;
    }
    // Runs over all seven days, so a Sunday archive put there by hand is found too. The loop
    // itself gives day order, and no sort is needed.
    for (qsizetype i = 0; i < qsizetype(weekDays.size()); ++i) {
        for (const QString& name : {dailyArchive(service, day(i)), localDayArchive(day(i))}) {
            if (present(dir + name))
                keepNewer(set.archives, {day(i), dir + name});
        }
    }
    return set;
}

std::optional<ArchiveSet> chosenArchives(const QStringList& files, Service shown, QString* refusal)
{
    // The pattern lets any three letters through; dayIndex decides below whether they are a day.
    // "l_am_xyz.zip" matches here and still ends up among the unknown files.
    static const QRegularExpression fccDaily(QStringLiteral("^l_(am|gm)_([a-z]{3})\\.zip$"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression ownDaily(QStringLiteral("^([a-z]{3})_fcc\\.zip$"),
                                             QRegularExpression::CaseInsensitiveOption);
    const auto refuse = [refusal](const QString& why) {
        if (refusal)
            *refusal = why;
        return std::nullopt;
    };
    // Stays empty while only names such as mon_fcc.zip have been seen, as these tell nothing about
    // the service.
    std::optional<Service> named; // the service the FCC's names say
    bool complete = false;
    bool daily = false;
    QList<Archive> archives;
    QStringList unknown;
    for (const QString& file : files) {
        const QString name = QFileInfo(file).fileName();
        const QString lower = name.toLower();
        std::optional<Service> service;
        QString dayName;
        if (lower == completeArchive(Service::Ham) || lower == completeArchive(Service::Gmrs)) {
            service = lower == completeArchive(Service::Gmrs) ? Service::Gmrs : Service::Ham;
        } else if (const QRegularExpressionMatch m = fccDaily.match(name);
                   m.hasMatch() && dayIndex(m.captured(2).toLower()) >= 0) {
            service = m.captured(1).toLower() == u"gm" ? Service::Gmrs : Service::Ham;
            dayName = m.captured(2).toLower();
        } else if (const QRegularExpressionMatch own = ownDaily.match(name);
                   own.hasMatch() && dayIndex(own.captured(1).toLower()) >= 0) {
            dayName = own.captured(1).toLower();
        } else {
            // Collected instead of refused at once, so that one message can name every unknown
            // file. Mixed services, by contrast, end the loop immediately.
            unknown << isolated(name);
            continue;
        }
        // Only names that state a service are compared. l_gm_mon.zip with tue_fcc.zip passes, and
        // both count as GMRS.
        if (service) {
            if (named && *named != *service)
                return refuse(QStringLiteral("The chosen files hold both GMRS and HAM licences. "
                                             "Choose the archives of one service."));
            named = service;
        }
        (dayName.isEmpty() ? complete : daily) = true;
        // l_am_mon.zip and mon_fcc.zip chosen together are one Monday, of which the file modified
        // last is kept.
        keepNewer(archives, {dayName, file});
    }
    if (!unknown.isEmpty()) {
        // The texts go in through a single arg call, which fills all places in one pass: a "%1"
        // inside a chosen file's name is not taken for a placeholder.
        return refuse(
            QStringLiteral("%1 %2 not an FCC licence archive. Choose %3 or %4, or the daily "
                           "archives %5 or %6.")
                .arg(unknown.join(QStringLiteral(", ")),
                     unknown.size() == 1 ? QStringLiteral("is") : QStringLiteral("are"),
                     completeArchive(Service::Ham), completeArchive(Service::Gmrs),
                     archiveNames(Service::Ham, RunState::UpdateKind::Weekly),
                     dailyArchive(Service::Gmrs, day(0)) + u" to " +
                         dailyArchive(Service::Gmrs, day(fetchedDays - 1))));
    }
    if (complete && daily)
        return refuse(QStringLiteral("Choose either the complete archive or daily archives, not "
                                     "both: the complete one replaces the licences, the daily "
                                     "ones add to them."));
    // Reached only with an empty `files`: a file either adds to the archives, is listed as unknown
    // or has already caused a refusal.
    if (archives.isEmpty())
        return refuse(QStringLiteral("No file was chosen."));
    if (complete && archives.size() > 1)
        return refuse(QStringLiteral("Choose one complete archive."));
    ArchiveSet set{named.value_or(shown),
                   complete ? RunState::UpdateKind::Full : RunState::UpdateKind::Weekly, archives};
    // Files come in the order they were picked, say sat before mon. Unpacking joins in the order
    // of the set, so Monday has to be put first here.
    sortByDay(set.archives);
    return set;
}

QString archiveNames(Service service, RunState::UpdateKind kind)
{
    if (kind == RunState::UpdateKind::Full)
        return completeArchive(service);
    return QStringLiteral("%1 to %2 (or %3 to %4)")
        .arg(dailyArchive(service, day(0)), dailyArchive(service, day(fetchedDays - 1)),
             localDayArchive(day(0)), localDayArchive(day(fetchedDays - 1)));
}

QString noImportFilesMessage(Service service, RunState::UpdateKind kind, const QString& dir)
{
    QString text =
        QStringLiteral("No import files found in %1. Looked for the %2 archive %3, or EN.dat and "
                       "HD.dat.")
            .arg(isolated(QDir::toNativeSeparators(dir)), serviceText(service),
                 archiveNames(service, kind));
    const RunState::UpdateKind other = kind == RunState::UpdateKind::Full
                                           ? RunState::UpdateKind::Weekly
                                           : RunState::UpdateKind::Full;
    // Looks for the kind that was not asked for, so that the operator learns when only the choice
    // of Full or Weekly was wrong.
    if (!findArchives(service, other, dir).isEmpty()) {
        text += other == RunState::UpdateKind::Weekly
                    ? QStringLiteral(" The folder holds daily archives: choose Weekly to add them.")
                    : QStringLiteral(" The folder holds the complete archive: choose Full to "
                                     "import it.");
    }
    return text + QStringLiteral(" Make sure the Skip Download option is NOT checked, or use "
                                 "Import from files... to take archives from another folder.");
}

bool unpackArchives(const ArchiveSet& set, const QString& dir,
                    const std::function<bool()>& deleteArchives, const std::atomic<bool>* cancel)
{
    // A null flag means the run cannot be cancelled. Relaxed order is enough, as only the flag's
    // own value matters here.
    const auto stopped = [cancel] {
        return cancel && cancel->load(std::memory_order_relaxed);
    };
    // The members the import reads; the amateur file (class, previous call sign) is optional,
    // GMRS archives hold none.
    const QString en = QStringLiteral("EN.dat");
    const QString hd = QStringLiteral("HD.dat");
    const QString am = QStringLiteral("AM.dat");
    // Files left by an earlier run must never pass for this run's: an archive without them
    // leaves none, and the import says that no files were found.
    removeFile(dir + en);
    removeFile(dir + hd);
    removeFile(dir + am);
    if (set.kind == RunState::UpdateKind::Full) {
        for (const Archive& archive : set.archives) {
            // deleteArchives() is evaluated before unzipfile is entered, once for each archive, so
            // an answer that changes during an extraction counts from the next archive on.
            unzipfile(dir, archive.path, deleteArchives(), maxExtractedBytes, cancel);
            if (stopped())
                return false;
        }
        return true;
    }
    // A day without changes comes as an archive holding only `counts`, and a day may not have
    // been brought at all: last week's files of that day are not this week's.
    for (qsizetype i = 0; i < qsizetype(weekDays.size()); ++i) {
        for (const char16_t* member : {u"_en.dat", u"_hd.dat", u"_am.dat"})
            removeFile(dir + day(i) + QString::fromUtf16(member));
    }
    QStringList enDays, hdDays, amDays;
    for (const Archive& archive : set.archives) {
        const QString enDay = archive.day + u"_en.dat";
        const QString hdDay = archive.day + u"_hd.dat";
        const QString amDay = archive.day + u"_am.dat";
        // The paths this one archive wrote. Asking the disk instead could credit a day with a file
        // that an earlier archive left behind.
        const QStringList written =
            unzipfile(dir, archive.path, deleteArchives(), maxExtractedBytes, cancel);
        if (stopped())
            return false;
        const auto wrote = [&](const QString& name) {
            // Both sides are cleaned, so that a doubled separator or a "./" does not make equal
            // paths differ.
            const QString path = QDir::cleanPath(dir + name);
            return std::any_of(written.begin(), written.end(),
                               [&](const QString& w) { return QDir::cleanPath(w) == path; });
        };
        const bool hasEn = wrote(en);
        const bool hasHd = wrote(hd);
        if (hasEn != hasHd) {
            // The import pairs the lines of the two files by position: one without the
            // other would pair every later day's licences wrongly.
            throw IoError(QStringLiteral("%1 holds %2 without %3")
                              .arg(isolated(archive.path), hasEn ? en : hd, hasEn ? hd : en));
        }
        // A day without records adds nothing to any of the lists, and the joins simply pass from
        // the day before to the day after.
        if (!hasEn)
            continue;
        // Each archive writes the same member names, so these files must move away before the next
        // extraction: Monday's EN.dat becomes mon_en.dat.
        renameReplacing(dir, en, enDay);
        renameReplacing(dir, hd, hdDay);
        enDays << dir + enDay;
        hdDays << dir + hdDay;
        // Tested apart from the other two: a day with EN.dat and HD.dat but no AM.dat is complete.
        if (wrote(am)) {
            renameReplacing(dir, am, amDay);
            amDays << dir + amDay;
        }
    }
    // enDays and hdDays grow together, so both joins take the same days in the same order and line
    // pairs stay matched. The cancel flag is not looked at again from here on.
    mergefiles(enDays, dir + en);
    mergefiles(hdDays, dir + hd);
    if (!amDays.isEmpty())
        mergefiles(amDays, dir + am);
    return true;
}

bool unpackArchives(Service service, RunState::UpdateKind kind, const QString& dir,
                    const std::function<bool()>& deleteArchives, const std::atomic<bool>* cancel)
{
    return unpackArchives(fetchedArchives(service, kind, dir), dir, deleteArchives, cancel);
}

} // namespace vandrel::licence
