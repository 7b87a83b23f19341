#pragma once

#include "core/data/records.h"

#include <QList>
#include <QObject>
#include <QString>
#include <optional>
#include <variant>

namespace vandrel {
class Clock;
}

namespace vandrel::data {

class RowStore;

// What a command did. No expected outcome is an exception: a duplicate, a refusal and a
// failure of the database all come back here, with the text to show.
struct Outcome
{
    enum class Status
    {
        Stored,    // written and committed
        Unchanged, // nothing to do: the row is already as asked (a session ended elsewhere)
        Duplicate, // the store holds that row already; nothing was written
        Refused,   // the row breaks a rule (no session, not a call sign, a text too long)
        Failed     // the database failed (disk full, read-only, connection lost)
    };
    Status status = Status::Failed;
    QString message; // empty when stored
    RowId rowid = 0; // the row written, when there is one

    bool stored() const { return status == Status::Stored; }
};

// A change to one row of the net tables, made here or by another station: what a row model
// needs to follow it without reading the table again.
struct RowChange
{
    enum class Kind
    {
        Added,
        Updated,
        Removed
    };
    Kind kind = Kind::Added;
    // A removed row carries its last values, or only its rowid when they are not known (a
    // deletion elsewhere whose notification did not carry the row).
    std::variant<Person, Net, Session, Checkin> row;
    // Updated only: the identifier the row was known by until now, when it changed (a row the
    // shared database numbered after it was shown); 0 when it stays.
    RowId was = 0;
};

// A check-in's fields that an edit may change; what is left empty stays as it is.
struct CheckinEdit
{
    std::optional<QString> name;
    std::optional<QString> location;
    std::optional<bool> member;
    std::optional<bool> checkOnly;
    std::optional<bool> traffic;
    // Net control's console (core/console works its rules out on a copy of the row).
    std::optional<StationStatus> status;
    std::optional<QDateTime> left;
    std::optional<QList<QDateTime>> rechecks;
    std::optional<QString> relayedBy; // a call sign, or empty for none
    std::optional<QString> remarks;
    std::optional<Precedence> precedence;
    std::optional<QString> destination;
    std::optional<bool> handled;
};

// The net tables as explicit commands over a row store: each command names the row it writes
// by its key, runs the record rules once, writes and commits, and says what it did; what it
// stored is announced by rowChanged() afterwards. Nothing is written but by a command.
class NetStore : public QObject
{
    Q_OBJECT

public:
    NetStore(RowStore& rows, const Clock& clock, QObject* parent = nullptr);
    ~NetStore() override;

    // The row store the commands go to from now on (the data module's follows the shared
    // database in and out). What models show was read from the old one: they read again.
    void setRows(RowStore& rows) { m_rows = &rows; }

    // A change this store did not make (a row written past the commands, or another
    // station's): announced by rowChanged() as if a command had stored it, so that every model
    // follows it, but not by commandStored().
    void announce(const RowChange& change);

    // Reads, in the windows' orders: people by call sign, nets by name, sessions newest first,
    // a session's check-ins in arrival order. Throws DbError.
    QList<Person> people();
    QList<Net> nets();
    QList<Session> sessions();
    QList<Checkin> checkins(const SessionKey& session);
    std::optional<Session> session(const SessionKey& key);
    // Every check-in of every session, in the order they were stored: one read for the whole
    // history a report looks back over.
    QList<Checkin> allCheckins();

    // A check-in of a stored session: the call sign upper case and a call sign, name and
    // location in proper case; refused when
    // the session no longer exists, a duplicate when that station is in it already. Stamped
    // with the clock when it carries no arrival time.
    Outcome addCheckin(Checkin checkin);
    // The check-in as stored, edited. shown is the row as this station shows it: written
    // over instead when the store cannot be read now (the shared database out of reach, whose
    // outbox then takes the edit).
    Outcome editCheckin(RowId rowid, const CheckinEdit& edit,
                        const std::optional<Checkin>& shown = std::nullopt);
    Outcome removeCheckin(RowId rowid);

    // A new session: net control and net name in proper case, stamped with the clock. That
    // stamp (mod) orders the session list and stays; every later store marks the row changed.
    Outcome startSession(Session session);
    // Stores the end time on that session, never over one that is set (Unchanged then, with
    // the end that stays); refused when the session no longer exists.
    Outcome endSession(const SessionKey& key, const QString& endTime);
    // The fields of a stored session as edited (found by its rowid), marked as changed.
    Outcome saveSession(Session session);
    // Whose turn it is in that session: the check-in's call sign and arrival time (both empty
    // to clear it). Refused when the session no longer exists; Unchanged when it is so.
    Outcome setTurn(const SessionKey& key, const QString& callsign, const QDateTime& arrived);
    // The session with every check-in of it, together or not at all.
    Outcome removeSession(const SessionKey& key);

    // A person new (rowid 0) or edited: the call sign upper case, name and location in proper
    // case, stamped as changed.
    Outcome savePerson(Person person);
    Outcome removePerson(RowId rowid);
    Outcome saveNet(Net net);
    Outcome removeNet(RowId rowid);

Q_SIGNALS:
    // Every change the models follow: what a command stored and what was announced.
    void rowChanged(const vandrel::data::RowChange& change);
    // Only what a command of this store stored, after rowChanged().
    void commandStored(const vandrel::data::RowChange& change);

private:
    // Checks, stores and announces a record, new when its rowid is 0.
    template <typename Record> Outcome write(Record record);
    Outcome remove(const QString& table, RowId rowid,
                   std::variant<Person, Net, Session, Checkin> last);

    // Emits both signals for a change a command stored.
    void tellStored(const RowChange& change);

    RowStore* m_rows;
    const Clock& m_clock;
};

} // namespace vandrel::data
