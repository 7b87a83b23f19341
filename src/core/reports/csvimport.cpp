/*
 * Makes a new, finished session out of rows read from a CSV file. importSession checks the net and
 * date, finds a free identifier, stores the session, adds the rows one by one through the store
 * and writes the end time last. A refused row is noted and the rest go on; it undoes neither the
 * session nor the rows before it. Names and locations the file lacks come from the roster or from
 * the LicenceLookup, which licenceLookupOf builds over the data module.
 */
#include "core/reports/csvimport.h"

#include "core/data/datamodule.h"
#include "core/data/fields.h"
#include "core/text/bidi.h"
#include "core/text/callsign.h"
#include "core/text/texthelpers.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace vandrel::reports {

namespace {

namespace cf = data::field::checkins;
namespace lf = data::field::licences;

// The field has to be one of checkinFields(): the index found for it goes straight into at().
int lengthOf(const QString& field)
{
    const QList<data::FieldDef> fields = data::checkinFields();
    return fields.at(data::fieldIndex(fields, field)).length;
}

} // namespace

LicenceLookup licenceLookupOf(data::DataModule& dm, bool gmrs)
{
    // dm is held by reference and must outlive the returned function. The state is looked at on
    // each call, so an import of licence data that starts later is noticed, and it is tested
    // before the table is touched. A successful locateCallsign leaves the table on the record that
    // value() then reads.
    return [&dm, gmrs](const QString& callsign) -> std::optional<Licensee> {
        data::LicenceTable& table = gmrs ? dm.gmrsLicences : dm.hamLicences;
        if (dm.licenceImportRunning() || !table.isActive() || !table.locateCallsign(callsign))
            return std::nullopt;
        return Licensee{propercase(table.value(lf::name)), propercase(table.value(lf::city))};
    };
}

QString SessionImportResult::text() const
{
    if (!error.isEmpty())
        return error;
    // One row added and none refused reads "1 check-in added."; with refusals the full stop gives
    // way to ", 2 refused:" and one line for each.
    QString out =
        QString::number(added.size()) + (added.size() == 1 ? QStringLiteral(" check-in added")
                                                           : QStringLiteral(" check-ins added"));
    out += refused.isEmpty() ? QStringLiteral(".")
                             : QStringLiteral(", ") + QString::number(refused.size()) +
                                   QStringLiteral(" refused:");
    for (const ImportRefusal& r : refused) {
        out += QStringLiteral("\nLine ") + QString::number(r.line) + QStringLiteral(" (") +
               (r.callsign.isEmpty() ? QStringLiteral("no call sign") : isolated(r.callsign)) +
               QStringLiteral("): ") + r.reason;
    }
    return out;
}

SessionImportResult importSession(data::NetStore& store, const ImportedSessionInfo& info,
                                  const QList<CsvCheckinRow>& rows, const LicenceLookup& licence)
{
    SessionImportResult result;
    if (info.net.trimmed().isEmpty() || !info.date.isValid()) {
        result.error = QStringLiteral("Choose the net and the date of the session to import.");
        return result;
    }
    QTime first;
    // Finds the earliest time whatever the order of the rows; without any time the session starts
    // at 00:00.
    for (const CsvCheckinRow& row : rows) {
        if (row.time.isValid() && (!first.isValid() || row.time < first))
            first = row.time;
    }
    const QTime start = first.isValid() ? first : QTime(0, 0);
    const QString date = info.date.toString(QStringLiteral("MM/dd/yyyy"));

    // A session's identifier is unique only within its date: take the next free one.
    QDateTime at(info.date, start);
    QString id = newsessionid(at);
    // Only the moment that makes the identifier moves on, a second per try; the start time stored
    // below stays the same.
    while (store.session({id, date})) {
        at = at.addSecs(1);
        id = newsessionid(at);
    }
    data::Session session;
    session.id = id;
    session.date = date;
    session.startTime = start.toString(QStringLiteral("H:mm"));
    // Ended once its check-ins are in: a session without an end would be taken for one that
    // runs.
    session.control = info.control;
    session.netName = info.net;
    session.service = info.service;
    // The session is stored before its check-ins, which refer to it by id and date.
    const data::Outcome made = store.startSession(session);
    if (!made.stored()) {
        result.error = QStringLiteral("The session was not stored: ") + made.message;
        return result;
    }
    result.key = {id, date};

    QHash<QString, data::Person> roster;
    // Keyed in upper case to match the look-up below; of two people with the same key the later
    // one would stay.
    for (const data::Person& p : store.people())
        roster.insert(p.callsign.toUpper(), p);

    const int nameChars = lengthOf(cf::name);
    const int locationChars = lengthOf(cf::location);
    QDateTime previous(info.date, start);
    QSet<QDateTime> taken;
    for (const CsvCheckinRow& row : rows) {
        data::Checkin c;
        c.callsign = row.callsign;
        c.session = id;
        c.date = date;
        c.name = row.name.trimmed();
        c.location = row.location.trimmed();
        c.traffic = row.traffic;
        c.checkOnly = row.checkOnly;
        const QString call = uppercase(row.callsign.trimmed());
        // Text from the file wins over the roster, field by field. The licence data is asked only
        // when the station is not on the roster, the file gives no name and callsignRefusal has no
        // objection; a row with a name but no location is therefore not looked up.
        if (const auto person = roster.constFind(call); person != roster.cend()) {
            c.member = person->current;
            if (c.name.isEmpty())
                c.name = person->name;
            if (c.location.isEmpty())
                c.location = person->location;
        } else if (c.name.isEmpty() && callsignRefusal(call).isEmpty() && licence) {
            if (const std::optional<Licensee> l = licence(call)) {
                c.name = l->name;
                if (c.location.isEmpty())
                    c.location = l->location;
            }
        }
        // Cut last, so that text from the roster or the licence data is held to the field lengths
        // too.
        c.name = data::fitToLength(c.name, nameChars);
        c.location = data::fitToLength(c.location, locationChars);
        // Arrival keeps the file's order for the rows of one minute or without a time.
        QDateTime arrived = row.time.isValid() ? QDateTime(info.date, row.time) : previous;
        // Three stored rows at 19:05 arrive at 19:05:00.000, .001 and .002. A row without a time
        // begins at the last stored arrival, which is taken, and moves to the next free
        // millisecond; before any row is stored it gets the session's start.
        while (taken.contains(arrived))
            arrived = arrived.addMSecs(1);
        c.arrived = arrived;
        const data::Outcome stored = store.addCheckin(c);
        // Only a stored row moves previous and taken on; a refused one leaves its moment free.
        if (stored.stored()) {
            previous = arrived;
            taken.insert(arrived);
            result.added.append(call);
            continue;
        }
        const QString reason = stored.status == data::Outcome::Status::Duplicate
                                   ? QStringLiteral("already checked in to this session.")
                                   : stored.message;
        result.refused.append({row.line, call, reason});
    }
    // The search begins at the start, so a session with no stored row ends when it began. A QSet
    // has no order, hence the walk through all arrivals.
    QDateTime last(info.date, start);
    for (const QDateTime& arrived : taken)
        last = std::max(last, arrived);
    const data::Outcome ended =
        store.endSession(result.key, last.time().toString(QStringLiteral("H:mm")));
    if (!ended.stored() && ended.status != data::Outcome::Status::Unchanged)
        result.error = QStringLiteral("The session's end was not stored: ") + ended.message;
    return result;
}

} // namespace vandrel::reports
