#pragma once

#include "core/licence/licencestanding.h"
#include "core/session/familyentry.h"

#include <QString>
#include <QVariant>
#include <optional>

namespace vandrel {
class Clock;
struct RunState;
} // namespace vandrel

namespace vandrel::data {
class DataModule;
class LicenceTable;
struct Outcome;
struct Person;
} // namespace vandrel::data

namespace vandrel {

// One station's check-in as the entry paths gather it.
struct CheckinValues
{
    QString callsign;
    QString name;
    QString location;
    bool member = false;
};

// Stores one check-in into the data module's check-in session (DataModule::checkinSession()),
// stamped with its arrival time, by the store's addCheckin command: what the store did, a
// duplicate when it holds that station in the session already (another station checked it in
// a moment before), refused when the session is gone. Nothing is listed that is not stored.
data::Outcome storeCheckin(data::DataModule& dm, const Clock& clock, const CheckinValues& values);

// The order of the Quick Search list: by the whole item text ("CALL=Name"), ignoring case
// first, so that one call sign's entries stand together whatever the case of their names.
bool quickSearchLess(const QString& a, const QString& b);

// Checking a station in from the Quick Search box: a roster entry is checked in from the
// roster; typed text that matches none is looked up in the licence data of the current
// service, checked in with the licensee's name and city, and added to the roster.
class CheckinEntry
{
public:
    enum class Result
    {
        Added,            // checked in
        AddedNewUser,     // checked in from the licence data and added to the roster
        AddedNotOnRoster, // checked in from the licence data; the roster could not be written
        NotFound,         // no licence with that call sign in the current service
        NotLookedUp,      // a call sign not on the roster while a licence import runs
        Duplicate,        // that roster entry is already checked in to the shown session
        NoSession,        // there is no session to check in to
        NotACallsign,     // text checked in as typed that cannot be a call sign
        Refused,          // the store refused the check-in (its session is gone): message says
        Failed,           // the database failed (disk full, read-only): nothing was stored
        Nothing           // nothing typed, or the roster entry's person no longer exists
    };

    struct Outcome
    {
        Result result = Result::Nothing;
        QString message;      // what a notice tells the operator; empty when no notice is due
        QString callsign;     // the call sign checked in (or meant), when there is one
        QString name;         // the name checked in with it
        QString typed;        // the text typed, upper case
        bool asTyped = false; // checked in as typed, without a licence record (Ctrl+Enter)
        // What the licence data says of the station checked in: class and expiry, a licence
        // not in force, or a newer call sign.
        licence::CheckinStanding standing = {};
        // A GMRS family member's licensee ("John Doe"); empty for the licensee themselves.
        QString familyOf = {};
    };

    CheckinEntry(data::DataModule& dm, const RunState& run, const Clock& clock);

    // Moves the licence table of the current service to the call sign (ignoring case) and
    // says whether it is there. An empty call sign is never found.
    bool findLicence(const QString& callsign);

    // Enter in the Quick Search box. completed is the roster person the text completed to (the
    // Quick Search item's, found again by its key), none when it completed to none; typedText
    // is what the operator typed (the box's text without the completed part). The check-in
    // goes to the data module's check-in session, with its date.
    // A complete call sign is never taken for a longer one: typed text that is a roster call
    // sign checks in that person, else one found in the licence data that licensee, and only
    // otherwise the completed entry. A portable call (KM7CLV/4) not on the roster as typed is
    // checked in as typed with the person of its base call, from the roster first, else from
    // the licence data. Text that starts no roster entry and is no call sign is refused with
    // the reason. "CALL = Name" that completed to no roster entry checks in a GMRS licensee's
    // family member (refused on a HAM net). Nothing typed checks in nobody.
    Outcome checkIn(const std::optional<data::Person>& completed, const QString& typedText);

    // Checks the typed call sign in as it stands: upper case, no name, not added to the
    // roster, for stations the licence data does not know (yet). Refused when it is already
    // checked in to the shown session or is no call sign.
    Outcome addAsTyped(const QString& typedText);

    // One line of Quick Add (call sign, name and location as typed, the Member tick), by the
    // rules of an Enter: refused when it is no call sign or already checked in to the shown
    // session; a roster call gets the roster's name, location and member flag, a licence
    // call the licensee's name and city (and the licensee joins the roster), a portable call
    // those of its base call. What was typed in a cell is kept over what would fill it; a
    // call found nowhere is checked in as typed.
    Outcome addLine(const QString& call, const QString& name, const QString& location, bool ticked);

    // Why the call sign cannot be checked in as it stands; empty when it can.
    QString callsignProblem(const QString& callsign) const;

    // Whether there is a session to check in to.
    bool hasSession() const;

    // The roster person of that call sign (ignoring case), the first in the Quick Search
    // list's order when several people share it; none when nobody has it.
    std::optional<data::Person> rosterPersonFor(const QString& callsign) const;

private:
    // rosterPersonFor, but on a GMRS net the licensee before the family under the call.
    std::optional<data::Person> licenseeFor(const QString& callsign);
    // The roster person of that call sign and name (both ignoring case).
    std::optional<data::Person> rosterPerson(const QString& callsign, const QString& name) const;
    // Whether the check-in session holds that call sign (and name, when given) already.
    bool checkedIn(const QString& callsign, const QString& name = {}) const;
    Outcome enter(const std::optional<data::Person>& completed, const QString& typedText);
    Outcome enterAsTyped(const QString& typedText);
    // "CALL = Name" on a GMRS net: that person under the call from the roster, else a new
    // roster entry under the call with the licensee's city.
    Outcome fromFamily(const FamilyEntry& family);
    // The licensee joins the roster with the first of the family, so that the call alone
    // still means the licensee.
    void enrolLicensee(const QString& call, const QString& name, const QString& city);
    struct Licensee
    {
        QString name;
        QString city;
        bool member = false;
        bool enrol = false; // added to the roster when it lacks that person
    };

    Outcome line(const QString& call, const QString& name, const QString& location, bool ticked);
    // The licensee of the licence row found, checked in under the portable call when given.
    Outcome fromLicence(const QString& portable = {});
    // The licensee of the licence row found, its values as the roster and check-in take them.
    Outcome storeLicensee(const QString& portable);
    // Stores the check-in under call; the roster gets the person under the licence's call.
    Outcome storeLicensee(const QString& call, const QString& licensed, const Licensee& person);
    // The roster person, checked in under the portable call when given.
    Outcome fromRoster(const data::Person& person, const QString& portable = {});
    // A check-in stored or not, as an entry outcome: nothing when it was stored.
    static std::optional<Outcome> unstored(const data::Outcome& stored);
    data::LicenceTable& serviceLicences() const;
    // What the licence data says of a call sign checked in from the roster or as typed (a
    // portable call: of its base call); the GMRS table is looked up first in a GMRS net, then
    // the amateur one (amateurs check in to GMRS nets too). Nothing when the data cannot be
    // read.
    licence::CheckinStanding standingOfCall(const QString& callsign) const;

    data::DataModule& m_dm;
    const RunState& m_run;
    const Clock& m_clock;
};

// The status line's text after an Enter in the Quick Search box: what that Enter did, with
// the number of check-ins of the session (count) once one was stored, and the text typed
// when the call sign stored differs from it (completion); then what the licence data says of
// the station, or first, when that is a licence not in force.
QString checkinStatusLine(const CheckinEntry::Outcome& outcome, int count);

} // namespace vandrel
