#pragma once

// The rules by which one installation's net data is merged into another store of net data:
// which rows match, which of two matching rows is kept, and what a row must hold. They are
// written here once and used for both stores the program writes merged rows into: a station's
// net.db (an import of another installation's export) and the club's shared database (a copy
// of a station's net.db). A store is reached through MergeTarget.
#include "core/data/fields.h"
#include "core/transfer/netmerge.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <atomic>
#include <functional>
#include <optional>

namespace vandrel::data {
class Connection;
}

namespace vandrel {

// How one table of the source is merged into its table of the target.
struct TableRule
{
    enum class Normalise
    {
        None,
        Member,
        Session
    };

    NetTable table;
    QString source;               // the table as the source is read
    QString target;               // the table of the target, as fields.h names it
    QList<data::FieldDef> fields; // the target's field definitions, as its cursor has them
    QStringList columns;          // read from the source and written, in this order
    QList<int> keys;              // columns that must all match, letter case ignored
    // The columns of which the shared tables hold one row per value (their unique rules); a
    // target with such rules matches on these instead, so that a row the rule would refuse
    // is a match. Empty for a table without one.
    QList<int> uniqueKeys;
    // A match is replaced only when the source's stamp is later: the first of these columns
    // that holds a value (when the row was last changed, else when it was made). Empty: a
    // match is always overwritten.
    QList<int> stamps;
    Normalise normalise = Normalise::None;
    bool latestStored = false; // of several stored matches, compare with the latest
    // Columns that files of older versions lack: read as empty from such a file.
    QStringList optional;

    QList<data::FieldDef> defs() const;
};

// The four tables in the order they are merged.
const QList<TableRule>& mergeRules();

// A stored row as the matching sees it.
struct StoredMatch
{
    qint64 rowid = 0;
    QString stamp; // the first stamp column that holds a value, as text; empty when none does
};

// A store that merged rows are written into, within a transaction its owner holds.
class MergeTarget
{
public:
    virtual ~MergeTarget() = default;

    // True when the store's tables keep the unique rules of TableRule::uniqueKeys.
    virtual bool keepsUniqueKeys() const = 0;
    // Hands every stored row of the rule's table to take, oldest first, with the texts of the
    // columns keys names (indexes into rule.columns) and its stamp (rule.stamps).
    using StoredRowSink = std::function<void(const StoredMatch& row, const QStringList& keys)>;
    virtual void readStored(const TableRule& rule, const QList<int>& keys,
                            const StoredRowSink& take) = 0;
    // Adds a row (values in the order of rule.columns) and returns its rowid; nothing when a
    // unique rule of the table already holds a row for it (one that the matching missed:
    // stored meanwhile by another station, or equal only by the server's letter case rules).
    virtual std::optional<qint64> insert(const TableRule& rule, const QVariantList& values) = 0;
    // The stored row that made insert() return nothing.
    virtual std::optional<StoredMatch> storedDuplicate(const TableRule& rule,
                                                       const QVariantList& values) = 0;
    // Writes the values over the stored row; false when it held them already (nothing
    // written).
    virtual bool update(const TableRule& rule, qint64 rowid, const QVariantList& values) = 0;
};

// Refuses a source that lacks a table or column the rules read, or holds a view or a virtual
// table in the place of one; missingNote ends the text for a missing table. Throws DbError
// naming the source.
void checkSourceTables(data::Connection& source, const QString& missingNote);

// Merges the four tables of source into target by the rules:
// - people match on call sign and name, nets on name: a match is overwritten, else added;
// - sessions match on session identifier and date (one identifier recurs on other dates),
//   check-ins on call sign, session identifier and date (one check-in per call sign of a
//   session, whatever its name was corrected to): a match is replaced only when the source's
//   copy was stored later (its changed stamp, or for a row never changed the time it was made:
//   mod, seq), else the row is added; an empty or unreadable stamp is the earliest; of
//   several stored check-ins of one call sign in one session, the latest is compared;
// - keys match ignoring letter case; people and sessions get the normalisation of rows
//   typed by hand, check-ins are stored as they come;
// - each row gets the checks the tables give rows typed by hand (required fields, lengths).
// The counts say, per table, how many rows were read, added and updated (a match written over
// with other values).
// Reads the source and writes the target within the transactions their owner holds; any
// failure throws DbError naming the source, and the owner rolls back. stop is looked at
// before each row, and stopping throws DbError(stoppedText); progress is called on the
// calling thread.
MergeCounts mergeTables(data::Connection& source, MergeTarget& target,
                        const MergeProgress& progress, const std::atomic<bool>* stop,
                        const QString& stoppedText);

// A time stamp of the program's text form ("yyyy-MM-dd HH:mm:ss.zzz") or another form
// data::dateTimeFromText reads, as milliseconds; 0 (the earliest) when empty or unreadable.
qint64 stampOf(const QString& text);

} // namespace vandrel
