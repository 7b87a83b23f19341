#pragma once

#include "core/app/runstate.h"
#include "core/licence/service.h"
#include "core/net/download.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <atomic>
#include <functional>

namespace vandrel::licence {

// Address of the FCC licence-data service, https:// and the host chosen when building.
QUrl serviceBaseUrl();

// The archives of one update, in the order they are fetched: the six daily archives Monday to
// Saturday for Weekly, the complete archive for Full. `dir` is the service directory.
QList<net::DownloadItem> archivesToFetch(Service service, RunState::UpdateKind kind,
                                         const QUrl& base, const QString& dir);

// Extracts what archivesToFetch fetched into `dir`, after removing the EN.dat, HD.dat and
// AM.dat of an earlier run. Weekly: each day's archive in turn, its EN.dat, HD.dat and AM.dat
// renamed to the day's names (a day without changes has none, and an older file of that day's
// names is removed), then the day files of this run joined in day order into EN.dat, HD.dat
// and AM.dat (this one only when a day held it).
// Full: the complete archive. deleteArchives is asked after each extraction whether that
// archive goes. The first archive that cannot be extracted, a day archive holding only one
// of the two files, or a join that fails ends the work with IoError; what was done before
// stays. Once the cancel flag is set the work stops, leaving no EN.dat or HD.dat of this run,
// and returns false.
bool unpackArchives(Service service, RunState::UpdateKind kind, const QString& dir,
                    const std::function<bool()>& deleteArchives,
                    const std::atomic<bool>* cancel = nullptr);

} // namespace vandrel::licence
