/*
 * Carries out commands on people, nets, sessions and check-ins as checked writes to a row store. A
 * command normalises its input, looks up the rows it depends on, and hands the record to write()
 * or remove(), which store it and then emit the signals; removeSession() runs its own transaction
 * instead. Commands turn an Error into a Failed outcome, while the plain reads let it through to
 * the caller. The current row store sits behind m_rows and can be exchanged between calls, so no
 * method keeps rows from one call to the next.
 */
#include "core/data/netstore.h"

#include "core/app/clock.h"
#include "core/app/errors.h"
#include "core/data/fields.h"
#include "core/data/recordrules.h"
#include "core/data/rowstore.h"
#include "core/licence/service.h"
#include "core/text/bidi.h"
#include "core/text/callsign.h"
#include "core/text/texthelpers.h"

#include <algorithm>
#include <type_traits>

namespace vandrel::data {

namespace {

namespace mf = field::members;
namespace nf = field::nets;
namespace sf = field::sessions;
namespace cf = field::checkins;

using Status = Outcome::Status;

// The link columns are matched, in order, with the values passed to select(): {session, date} goes
// with {key.id, key.date}. Without link columns the whole table is read.
RowQuery queryOf(const QString& table, QList<FieldDef> fields, QStringList link = {})
{
    return {table, std::move(fields), std::move(link), {}, {}};
}

// Tells write() the table and fields of a record type. The general template has no body, so
// writing a type without a specialisation fails to compile.
template <typename Record> struct TableOf;
template <> struct TableOf<Person>
{
    static QString name() { return mf::table; }
    static QList<FieldDef> fields() { return memberFields(); }
};
template <> struct TableOf<Net>
{
    static QString name() { return nf::table; }
    static QList<FieldDef> fields() { return netFields(); }
};
template <> struct TableOf<Session>
{
    static QString name() { return sf::table; }
    static QList<FieldDef> fields() { return sessionFields(); }
};
template <> struct TableOf<Checkin>
{
    static QString name() { return cf::table; }
    static QList<FieldDef> fields() { return checkinFields(); }
};

Outcome stored(RowId rowid)
{
    return {Status::Stored, {}, rowid};
}

// The rowid is 0 because a refused command has written no row.
Outcome refused(QString why)
{
    return {Status::Refused, std::move(why), 0};
}

Outcome failed(const Error& e)
{
    return {Status::Failed, e.text(), 0};
}

QString gone(const SessionKey& key)
{
    return QStringLiteral("The session %1 of %2 no longer exists.").arg(key.id, key.date);
}

} // namespace

NetStore::NetStore(RowStore& rows, const Clock& clock, QObject* parent)
    : QObject(parent), m_rows(&rows), m_clock(clock)
{}

// Leaves out commandStored(), so a listener to that signal does not take another station's change
// for one made here.
void NetStore::announce(const RowChange& change)
{
    Q_EMIT rowChanged(change);
}

// rowChanged() goes first, so models connected directly already show the change when a
// commandStored() listener looks at them.
void NetStore::tellStored(const RowChange& change)
{
    Q_EMIT rowChanged(change);
    Q_EMIT commandStored(change);
}

NetStore::~NetStore() = default;

QList<Person> NetStore::people()
{
    QList<Person> out;
    for (const StoredRow& r : m_rows->select(queryOf(mf::table, memberFields()), {}, 0, nullptr))
        out.append(personFrom(r));
    // Compares code units, which suits call signs stored in upper case. Being stable, the sort
    // leaves equal call signs in the order they were read.
    std::stable_sort(out.begin(), out.end(),
                     [](const Person& a, const Person& b) { return a.callsign < b.callsign; });
    return out;
}

QList<Net> NetStore::nets()
{
    QList<Net> out;
    for (const StoredRow& r : m_rows->select(queryOf(nf::table, netFields()), {}, 0, nullptr))
        out.append(netFrom(r));
    std::stable_sort(out.begin(), out.end(),
                     [](const Net& a, const Net& b) { return a.name < b.name; });
    return out;
}

QList<Session> NetStore::sessions()
{
    QList<Session> out;
    for (const StoredRow& r : m_rows->select(queryOf(sf::table, sessionFields()), {}, 0, nullptr))
        out.append(sessionFrom(r));
    // The comparison is reversed to put the latest stamp first. It uses modified and not changed,
    // so editing a session does not move it up the list.
    std::stable_sort(out.begin(), out.end(),
                     [](const Session& a, const Session& b) { return a.modified > b.modified; });
    return out;
}

QList<Checkin> NetStore::checkins(const SessionKey& key)
{
    QList<Checkin> out;
    for (const StoredRow& r :
         m_rows->select(queryOf(cf::table, checkinFields(), {cf::session, cf::date}),
                        {key.id, key.date}, 0, nullptr))
        out.append(checkinFrom(r));
    // Check-ins with the same arrival time keep the order in which they were read.
    std::stable_sort(out.begin(), out.end(),
                     [](const Checkin& a, const Checkin& b) { return a.arrived < b.arrived; });
    return out;
}

QList<Checkin> NetStore::allCheckins()
{
    QList<Checkin> out;
    for (const StoredRow& r : m_rows->select(queryOf(cf::table, checkinFields()), {}, 0, nullptr))
        out.append(checkinFrom(r));
    return out;
}

std::optional<Session> NetStore::session(const SessionKey& key)
{
    // A session is identified by its id and date together, so both must match.
    const auto rows = m_rows->select(queryOf(sf::table, sessionFields(), {sf::id, sf::date}),
                                     {key.id, key.date}, 0, nullptr);
    if (rows.empty())
        return std::nullopt;
    return sessionFrom(rows.front());
}

// The shared last step of the commands that add or edit. It expects a normalised record, and for
// an edit it expects the caller to have found the row already. It catches nothing: a database
// error passes to the command, which reports it as Failed, and no signal is emitted.
template <typename Record> Outcome NetStore::write(Record record)
{
    const QString table = TableOf<Record>::name();
    const QList<FieldDef> fields = TableOf<Record>::fields();
    // Every stored session and check-in is marked, so that a merge elsewhere takes this copy
    // over an older one.
    if constexpr (std::is_same_v<Record, Session> || std::is_same_v<Record, Checkin>)
        record.changed = m_clock.now();
    // Taken after the stamp above, otherwise the stored row would carry the old changed time. The
    // values must line up with fields, one for one.
    const QVariantList values = valuesOf(record);
    // Checked before the database is touched, so a refused record leaves no trace.
    if (const QString problem = rowProblem(fields, values); !problem.isEmpty())
        return refused(problem);
    const bool isNew = record.rowid == 0;
    if (isNew) {
        // An insert that yields no rowid means the store already has such a row. That is an
        // expected outcome and is reported as Duplicate, not as a failure.
        const std::optional<qint64> rowid = m_rows->insert(table, fields, values);
        if (!rowid)
            return {Status::Duplicate, QStringLiteral("Duplicate entry ignored"), 0};
        // Set before the announcement, because models find the row by this key later.
        record.rowid = *rowid;
    } else {
        m_rows->update(table, fields, record.rowid, values);
    }
    tellStored({isNew ? RowChange::Kind::Added : RowChange::Kind::Updated, record});
    return stored(record.rowid);
}

// The caller passes the row's last values, since they can no longer be read once the row is gone
// and listeners need them to know what disappeared.
Outcome NetStore::remove(const QString& table, RowId rowid,
                         std::variant<Person, Net, Session, Checkin> last)
{
    m_rows->remove(table, rowid);
    tellStored({RowChange::Kind::Removed, std::move(last)});
    return stored(rowid);
}

// Normalises first, then checks the call sign, the session and duplicates, and writes last. When
// the store cannot be read, the session and duplicate checks are passed over and the check-in goes
// straight to the write.
Outcome NetStore::addCheckin(Checkin checkin)
{
    try {
        // Makes write() insert, even when the caller passes a copy of a stored check-in.
        checkin.rowid = 0;
        // Done before the look-up below, which has to search for the call sign in the form it is
        // stored in.
        checkin.callsign = uppercase(checkin.callsign.trimmed());
        checkin.name = propercase(checkin.name);
        checkin.location = propercase(checkin.location);
        if (const QString why = vandrel::callsignRefusal(checkin.callsign); !why.isEmpty())
            return refused(why);
        // A store that cannot be read now (the shared database out of reach) takes the
        // check-in into its outbox: the server's rules decide when it is sent.
        std::optional<Session> into;
        QList<Checkin> others;
        bool read = true;
        try {
            into = session(checkin.sessionKey());
            // Only the session's check-ins of that call sign: one look-up, not the session.
            if (into)
                for (const StoredRow& r : m_rows->select(
                         queryOf(cf::table, checkinFields(), {cf::session, cf::date, cf::callsign}),
                         {checkin.session, checkin.date, checkin.callsign}, 0, nullptr))
                    others.append(checkinFrom(r));
        } catch (const Error&) {
            // Keeps "could not look" apart from "looked and found no session": into is empty in
            // both cases, but only the second is a reason to refuse.
            read = false;
        }
        if (read && !into)
            return refused(
                gone(checkin.sessionKey()) +
                QStringLiteral(" The check-in of %1 was not stored.").arg(checkin.callsign));
        // A call checks in once; on a GMRS net the licensee's family share the call, each once
        // under their own name.
        const bool family = into && licence::serviceOfText(into->service) == licence::Service::Gmrs;
        // With one call on a GMRS net, "Ann" and then "Bob" are both stored, while a second "ann"
        // is a duplicate. On another service "Bob" is a duplicate as well. The outcome carries the
        // rowid of the check-in already there, so the caller can point to it.
        for (const Checkin& other : std::as_const(others)) {
            if (other.callsign.compare(checkin.callsign, Qt::CaseInsensitive) == 0 &&
                (!family || other.name.compare(checkin.name, Qt::CaseInsensitive) == 0))
                return {Status::Duplicate, QStringLiteral("Duplicate entry ignored"), other.rowid};
        }
        // A time the caller supplies is kept, so a check-in entered later can hold its real
        // arrival.
        if (!checkin.arrived.isValid())
            checkin.arrived = m_clock.now();
        return write(std::move(checkin));
    } catch (const Error& e) {
        return failed(e);
    }
}

// Applies the fields set in edit to a fresh copy of the stored row, so that a change made
// elsewhere to another field survives. A field without a value is left alone; a field holding an
// empty text is cleared.
Outcome NetStore::editCheckin(RowId rowid, const CheckinEdit& edit,
                              const std::optional<Checkin>& shown)
{
    try {
        std::optional<StoredRow> row;
        try {
            row = m_rows->selectRow(queryOf(cf::table, checkinFields()), rowid);
        } catch (const Error&) {
            // The shown copy stands in when the read fails, and then only if it is the row asked
            // for. Otherwise the error goes on to the outer handler and becomes Failed.
            if (!shown || shown->rowid != rowid)
                throw;
            row = StoredRow{rowid, valuesOf(*shown)};
        }
        if (!row)
            return refused(QStringLiteral("That check-in no longer exists."));
        Checkin c = checkinFrom(*row);
        // Kept to tell at the end whether the edit changed anything.
        const Checkin before = c;
        if (edit.name)
            c.name = propercase(*edit.name);
        if (edit.location)
            c.location = propercase(*edit.location);
        if (edit.member)
            c.member = *edit.member;
        if (edit.checkOnly)
            c.checkOnly = *edit.checkOnly;
        if (edit.traffic)
            c.traffic = *edit.traffic;
        if (edit.relayedBy) {
            // An empty relay means none and skips the call sign check; a non-empty one must pass
            // the same check as a station's own call. A refusal here drops the other edits too, as
            // nothing has been written yet.
            const QString relay = uppercase(edit.relayedBy->trimmed());
            if (!relay.isEmpty())
                if (const QString why = vandrel::callsignRefusal(relay); !why.isEmpty())
                    return refused(why);
            c.relayedBy = relay;
        }
        if (edit.status)
            c.status = *edit.status;
        if (edit.left)
            c.left = *edit.left;
        if (edit.rechecks)
            c.rechecks = *edit.rechecks;
        if (edit.remarks)
            c.remarks = edit.remarks->trimmed();
        if (edit.precedence)
            c.precedence = *edit.precedence;
        if (edit.destination)
            c.destination = edit.destination->trimmed();
        if (edit.handled)
            c.handled = *edit.handled;
        // Compared before write() stamps the row, so an edit that changes nothing causes no write,
        // no new changed time and no signal.
        if (c == before)
            return {Status::Unchanged, {}, rowid};
        return write(std::move(c));
    } catch (const Error& e) {
        return failed(e);
    }
}

Outcome NetStore::removeCheckin(RowId rowid)
{
    try {
        // Read first for two reasons: to refuse when another station has removed it, and to have
        // the last values for the announcement.
        const auto row = m_rows->selectRow(queryOf(cf::table, checkinFields()), rowid);
        if (!row)
            return refused(QStringLiteral("That check-in no longer exists."));
        return remove(cf::table, rowid, checkinFrom(*row));
    } catch (const Error& e) {
        return failed(e);
    }
}

Outcome NetStore::startSession(Session s)
{
    try {
        s.rowid = 0;
        normaliseSession(s.control, s.netName);
        // Set here and not in write(), because it is the session's place in the list and later
        // stores must leave it as it is.
        s.modified = m_clock.now();
        return write(std::move(s));
    } catch (const Error& e) {
        return failed(e);
    }
}

Outcome NetStore::endSession(const SessionKey& key, const QString& endTime)
{
    try {
        std::optional<Session> s = session(key);
        if (!s)
            return refused(gone(key));
        // The message carries the end time that stands, so the caller can show it in place of the
        // one it asked for.
        if (s->ended())
            return {Status::Unchanged, s->endTime, s->rowid};
        s->endTime = endTime;
        return write(std::move(*s));
    } catch (const Error& e) {
        return failed(e);
    }
}

// A rowid of 0 is refused, because write() would take it for a new session and insert a second
// one. The caller's record replaces all stored fields, unlike editCheckin(), which merges.
Outcome NetStore::saveSession(Session s)
{
    try {
        if (s.rowid == 0 || !m_rows->selectRow(queryOf(sf::table, sessionFields()), s.rowid))
            return refused(gone(s.key()));
        normaliseSession(s.control, s.netName);
        return write(std::move(s));
    } catch (const Error& e) {
        return failed(e);
    }
}

Outcome NetStore::setTurn(const SessionKey& key, const QString& callsign, const QDateTime& arrived)
{
    try {
        std::optional<Session> s = session(key);
        if (!s)
            return refused(gone(key));
        const QString call = uppercase(callsign.trimmed());
        // Both parts must match, since on a GMRS net several check-ins can share a call and the
        // arrival time tells them apart.
        if (s->turnCallsign == call && s->turnArrived == arrived)
            return {Status::Unchanged, {}, s->rowid};
        // An empty call becomes a null string. QString compares null and empty as equal, so the
        // test above treats both as cleared.
        s->turnCallsign = call.isEmpty() ? QString() : call;
        s->turnArrived = arrived;
        return write(std::move(*s));
    } catch (const Error& e) {
        return failed(e);
    }
}

// Does not go through remove(), which announces at once: here no listener may hear of a deletion
// before all of them are committed.
Outcome NetStore::removeSession(const SessionKey& key)
{
    try {
        const std::optional<Session> s = session(key);
        if (!s)
            return refused(gone(key));
        // Read before deleting, to know which rows to remove and to have their values for the
        // signals afterwards.
        const QList<Checkin> its = checkins(key);
        m_rows->begin();
        try {
            for (const Checkin& c : its)
                m_rows->remove(cf::table, c.rowid);
            m_rows->remove(sf::table, s->rowid);
            m_rows->commit();
        } catch (...) {
            // Undoes the check-ins already deleted, then passes the exception on; an Error becomes
            // Failed in the outer handler.
            m_rows->rollback();
            throw;
        }
        // The check-ins are announced before their session, so a listener still knows the session
        // they belong to.
        for (const Checkin& c : its)
            tellStored({RowChange::Kind::Removed, c});
        tellStored({RowChange::Kind::Removed, *s});
        return stored(s->rowid);
    } catch (const Error& e) {
        return failed(e);
    }
}

Outcome NetStore::savePerson(Person p)
{
    try {
        // Changes the three fields in place. A false result is reported as a missing call sign,
        // before the call sign is tested for its form.
        if (!normaliseMember(p.callsign, p.name, p.location))
            return refused(QStringLiteral("Field 'Callsign' must have a value"));
        if (const QString why = vandrel::callsignRefusal(p.callsign); !why.isEmpty())
            return refused(why);
        // Another station may have removed the person this one edits: an update of no row
        // would store nothing and yet be announced.
        if (p.rowid != 0 && !m_rows->selectRow(queryOf(mf::table, memberFields()), p.rowid))
            return refused(QStringLiteral("That person is no longer on the roster."));
        // write() stamps sessions and check-ins only, so a person gets the time here.
        p.modified = m_clock.now();
        return write(std::move(p));
    } catch (const Error& e) {
        return failed(e);
    }
}

Outcome NetStore::removePerson(RowId rowid)
{
    try {
        const auto row = m_rows->selectRow(queryOf(mf::table, memberFields()), rowid);
        if (!row)
            return refused(QStringLiteral("That person is no longer on the roster."));
        return remove(mf::table, rowid, personFrom(*row));
    } catch (const Error& e) {
        return failed(e);
    }
}

Outcome NetStore::saveNet(Net n)
{
    try {
        // A new net has rowid 0 and needs no look-up. For an edit the row must still exist, as
        // updating a missing one would announce a net that is not stored.
        if (n.rowid != 0 && !m_rows->selectRow(queryOf(nf::table, netFields()), n.rowid))
            return refused(QStringLiteral("That net no longer exists."));
        return write(std::move(n));
    } catch (const Error& e) {
        return failed(e);
    }
}

Outcome NetStore::removeNet(RowId rowid)
{
    try {
        // The net is read for its name and other values, which go out with the removal.
        const auto row = m_rows->selectRow(queryOf(nf::table, netFields()), rowid);
        if (!row)
            return refused(QStringLiteral("That net no longer exists."));
        return remove(nf::table, rowid, netFrom(*row));
    } catch (const Error& e) {
        return failed(e);
    }
}

} // namespace vandrel::data
