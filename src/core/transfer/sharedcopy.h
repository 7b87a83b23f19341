#pragma once

// Moving a station's own net data (its net.db) into the club's shared database.
#include "core/app/shareddb.h"
#include "core/transfer/netmerge.h"
#include "core/transfer/netmergejob.h"

#include <QString>
#include <atomic>

namespace vandrel {

// Copies the people, nets, sessions and check-ins of the net database at netDb into the
// shared database that settings name, over connections of its own (so it may run on any
// thread; the data module may keep net.db open and write to it meanwhile: the copy reads one
// snapshot of it). The rows go by the merge rules of core/transfer/mergerules.h, the same as
// an import into net.db, so a copy made twice adds nothing the second time. The shared
// checkin table holds one check-in per call sign of a session, so there check-ins match on
// call sign, session and date: of two check-ins of one call sign in one session under
// different names, the one with the later time stamp is kept (the other counts as merged into
// it), and the copy goes on.
// The tables are made first when the database has none. The copy is one transaction on the
// server: any failure (a row the server refuses, a lost connection) throws DbError saying
// why, and leaves the shared database as it was; so does stop turning true, which is looked
// at before each row. progress is called on the calling thread. net.db is only read.
MergeCounts copyNetDbToShared(const QString& netDb, const SharedDbSettings& settings,
                              const MergeProgress& progress = {},
                              const std::atomic<bool>* stop = nullptr);

// What a copy that was committed says: the rows read from each table of net.db, and how
// check-ins of one call sign under two names were kept.
QString sharedCopyReport(const MergeCounts& counts, const SharedDbSettings& settings);

// copyNetDbToShared() as a job: the path and the settings go to the worker, which opens its
// own connections to both.
class SharedCopyJob final : public MergeJob
{
    Q_OBJECT

public:
    SharedCopyJob(QString netDb, SharedDbSettings settings, QObject* parent = nullptr);
};

} // namespace vandrel
