#pragma once

#include <QString>
#include <array>
#include <atomic>
#include <functional>

namespace vandrel::data {
class DataModule;
}

namespace vandrel {

// The four tables that move between installations, in the order they are merged.
enum class NetTable
{
    Members,
    Nets,
    Sessions,
    Checkins
};

// Rows read from each table of the imported file (added, replaced and left alone alike), and
// of those how many were added and how many updated a stored row.
struct MergeCounts
{
    int members = 0;
    int nets = 0;
    int sessions = 0;
    int checkins = 0;
    std::array<int, 4> added{};   // by NetTable
    std::array<int, 4> updated{}; // by NetTable

    int& operator[](NetTable table);
    int operator[](NetTable table) const;
    int& addedTo(NetTable table) { return added.at(static_cast<std::size_t>(table)); }
    int addedTo(NetTable table) const { return added.at(static_cast<std::size_t>(table)); }
    int& updatedIn(NetTable table) { return updated.at(static_cast<std::size_t>(table)); }
    int updatedIn(NetTable table) const { return updated.at(static_cast<std::size_t>(table)); }
    bool operator==(const MergeCounts&) const = default;
};

// Told as each table starts and when it is done, so that a window can show how far it got.
struct MergeProgress
{
    std::function<void(NetTable)> tableStarted;
    std::function<void(NetTable, int rows)> tableDone;
};

// Merges the net data of an exported database file into the net database at netDb, over a
// connection of its own (so it may run on any thread; the data module's connection may stay
// open meanwhile), by the merge rules of core/transfer/mergerules.h: people match on call sign
// and name, nets on name, sessions on identifier and date, check-ins on call sign, session
// and date, the copy stored later winning.
// The file is outside input: it is opened read-only with SQLite's defences for untrusted
// files, and checked whole (an SQLite database that passes the integrity check, with the
// four tables and every column read) before anything is written. The merge is one
// transaction: any failure throws DbError saying why and leaves net.db as it was. So does
// stop turning true, which is looked at before each row. progress is called on the calling
// thread.
MergeCounts mergeNetFile(const QString& netDb, const QString& file,
                         const MergeProgress& progress = {},
                         const std::atomic<bool>* stop = nullptr);

// Why the net data cannot be exported or merged in this run, for a message; empty when it can.
// Both work on the station's own net.db, which is not the one in use while the net data is on
// a shared database.
QString sharedTransferRefusal(const data::DataModule& dm);

// mergeNetFile() into the net.db of dm, then both databases of dm closed and opened again, so
// every cursor shows the merged data; the caller rebuilds the Quick Search list from it once.
MergeCounts mergeNetData(data::DataModule& dm, const QString& file,
                         const MergeProgress& progress = {});

} // namespace vandrel
