#pragma once

#include "core/app/runstate.h"
#include "core/licence/service.h"
#include "core/net/download.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <atomic>
#include <functional>
#include <optional>

namespace vandrel::licence {

// Address of the FCC licence-data service, https:// and the host chosen when building.
QUrl serviceBaseUrl();

// The archives of one update, in the order they are fetched: the six daily archives Monday to
// Saturday for Weekly, the complete archive for Full. `dir` is the service directory.
QList<net::DownloadItem> archivesToFetch(Service service, RunState::UpdateKind kind,
                                         const QUrl& base, const QString& dir);

// One archive to extract: its path and, for a daily archive, its day ("mon" ... "sun").
struct Archive
{
    QString day; // empty for a complete archive
    QString path;
};

// The archives of one update: the complete archive of a service (Full), or daily archives in
// the order of their days, Monday first (Weekly).
struct ArchiveSet
{
    Service service = Service::Ham;
    RunState::UpdateKind kind = RunState::UpdateKind::Full;
    QList<Archive> archives;
    bool isEmpty() const { return archives.isEmpty(); }
};

// What archivesToFetch leaves in the service directory `dir`.
ArchiveSet fetchedArchives(Service service, RunState::UpdateKind kind, const QString& dir);

// The archives of the kind given that `dir` holds, under the FCC's names (l_amat.zip,
// l_am_mon.zip ...) or the download's (mon_fcc.zip ...); of two archives of one day the newer
// counts. Empty when there are none.
ArchiveSet findArchives(Service service, RunState::UpdateKind kind, const QString& dir);

// Archives the operator chose by hand, told apart by their names: the service comes from the
// FCC's names ("l_gm_" is GMRS), or is `shown` for the download's day names; the kind from
// whether they are complete or daily. Nothing, with the reason in `refusal`, when a file is
// not a licence archive, or the files mix services or complete and daily archives.
std::optional<ArchiveSet> chosenArchives(const QStringList& files, Service shown, QString* refusal);

// The names looked for in a service directory, for a message: "l_amat.zip", or
// "l_am_mon.zip to l_am_sat.zip (or mon_fcc.zip to sat_fcc.zip)".
QString archiveNames(Service service, RunState::UpdateKind kind);

// Said when a service directory holds neither archives of the kind given nor EN.dat and
// HD.dat: the folder and the names looked for.
QString noImportFilesMessage(Service service, RunState::UpdateKind kind, const QString& dir);

// Extracts the archives into `dir`, after removing the EN.dat, HD.dat and AM.dat of an earlier
// run. Weekly: each day's archive in turn, its EN.dat, HD.dat and AM.dat renamed to the day's
// names (a day without changes has none, and older files of the days' names are removed),
// then the day files of this run joined in day order into EN.dat, HD.dat and AM.dat (this one
// only when a day held it). Full: the complete archive. deleteArchives is asked after each
// extraction whether that archive goes; an archive is never changed otherwise. The first
// archive that cannot be extracted, a day archive holding only one of EN.dat and HD.dat, or a
// join that fails ends the work with IoError; what was done before stays. Once the cancel
// flag is set the work stops, leaving no EN.dat or HD.dat of this run, and returns false.
bool unpackArchives(const ArchiveSet& set, const QString& dir,
                    const std::function<bool()>& deleteArchives,
                    const std::atomic<bool>* cancel = nullptr);

// The same for what archivesToFetch fetched into `dir`.
bool unpackArchives(Service service, RunState::UpdateKind kind, const QString& dir,
                    const std::function<bool()>& deleteArchives,
                    const std::atomic<bool>* cancel = nullptr);

} // namespace vandrel::licence
