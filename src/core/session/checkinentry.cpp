/*
 * Turns what the operator types or picks into one stored check-in and an Outcome that says what
 * happened. checkIn looks for the person on the roster and in the licence data, addLine takes a
 * line of separate fields, and addAsTyped stores a bare call sign; their check-ins go through
 * storeCheckin. The licence tables act as shared cursors: a locate call leaves the table on a
 * record and later value calls read it, so values must be read before the next look-up.
 * checkinStatusLine words the Outcome for the operator.
 */
#include "core/session/checkinentry.h"

#include "core/app/clock.h"
#include "core/app/errors.h"
#include "core/app/runstate.h"
#include "core/data/datamodule.h"
#include "core/licence/licenceimport.h"
#include "core/text/bidi.h"
#include "core/text/callsign.h"
#include "core/text/texthelpers.h"

#include <QRegularExpression>
#include <algorithm>

namespace vandrel {

using data::LicenceTable;
using data::Person;

namespace {

namespace cf = data::field::checkins;
namespace mf = data::field::members;
namespace lf = data::field::licences;

CheckinEntry::Outcome noSession()
{
    return {CheckinEntry::Result::NoSession,
            QStringLiteral("There is no session to check in to. Press New Session first."),
            {},
            {},
            {}};
}

CheckinEntry::Outcome duplicate()
{
    return {CheckinEntry::Result::Duplicate, QStringLiteral("Duplicate entry ignored"), {}, {}, {}};
}

// The list is built on the first call and lives as long as the program, which is why a reference
// into it can be returned. An unknown name throws.
const data::FieldDef& checkinField(const QString& name)
{
    static const QList<data::FieldDef> fields = data::checkinFields();
    for (const data::FieldDef& def : fields)
        if (def.name == name)
            return def;
    throw Error(QStringLiteral("checkin: no field ") + name);
}

// Text shortened to the length of a check-in's field, as a licence's long name must be.
QString fitted(const QString& field, const QString& text)
{
    return data::fitToLength(text, checkinField(field).length);
}

bool sameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// "K9XYZ John Smith", or the call sign alone when it has no name.
QString station(const CheckinEntry::Outcome& outcome)
{
    // Isolated: a name from the licence files may hold right-to-left text.
    return outcome.name.isEmpty() ? isolated(outcome.callsign)
                                  : isolated(outcome.callsign) + u' ' + isolated(outcome.name);
}

} // namespace

QString checkinStatusLine(const CheckinEntry::Outcome& outcome, int count)
{
    using Result = CheckinEntry::Result;
    const QString inTheNet = QString::number(count) + QStringLiteral(" in the net");
    // The call typed, when what was stored is another (the box completed it).
    const QString typedCall = outcome.typed.section(u'=', 0, 0).trimmed();
    // Picking "K9XYZ = John Smith" adds nothing, as the part before "=" is the stored call, while
    // typing K9X and getting K9XYZ adds " (K9X typed)".
    const QString completed = !typedCall.isEmpty() && typedCall != outcome.callsign
                                  ? QStringLiteral(" (") + typedCall + QStringLiteral(" typed)")
                                  : QString();
    // The check-in is made whatever the licence data says: net control decides.
    const auto withStanding = [&outcome](const QString& line) -> QString {
        const licence::CheckinStanding& standing = outcome.standing;
        if (standing.text.isEmpty())
            return line;
        // An alarm goes in front so that it is read first; other standing texts follow the line.
        return standing.alarm ? standing.text + QStringLiteral(". ") + line
                              : line + QStringLiteral(". ") + standing.text;
    };
    // A family member checks in under the licensee's call.
    const QString family = outcome.familyOf.isEmpty()
                               ? QString()
                               : QStringLiteral(" (family of ") + isolated(outcome.familyOf) + u')';
    switch (outcome.result) {
    case Result::Added:
        if (outcome.asTyped)
            return withStanding(outcome.callsign +
                                QStringLiteral(" checked in as typed, without a name, ") +
                                inTheNet);
        return withStanding(station(outcome) + QStringLiteral(" checked in") + family + completed +
                            QStringLiteral(", ") + inTheNet);
    case Result::AddedNewUser:
        return withStanding(station(outcome) + QStringLiteral(" checked in") + family + completed +
                            QStringLiteral(", ") + inTheNet +
                            QStringLiteral(", new on the roster"));
    // fromRoster gives this result with a call sign when the picked person has since been deleted.
    // Without a call sign, nothing was typed.
    case Result::Nothing:
        if (!outcome.callsign.isEmpty())
            return station(outcome) +
                   QStringLiteral(" is no longer on the roster; nobody checked in.");
        return QStringLiteral("Nothing typed; nobody checked in.");
    // These results carry their own message, set where the outcome was made. Naming each one
    // instead of writing a default lets the compiler warn about a result added later.
    case Result::AddedNotOnRoster:
    case Result::NotFound:
    case Result::NotLookedUp:
    case Result::Duplicate:
    case Result::NoSession:
    case Result::NotACallsign:
    case Result::Refused:
    case Result::Failed:
        break;
    }
    return outcome.message;
}

// Case only breaks a tie, so texts that differ in case alone stand side by side but do not count
// as equal: "k9xyz" and "K9XYZ" fold to the same text, and the plain comparison puts "K9XYZ"
// first.
bool quickSearchLess(const QString& a, const QString& b)
{
    const int folded = a.compare(b, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : a < b;
}

// The session comes from checkinSession(), not from the list on screen, and the arrival time is
// the moment of storing. The store may refuse or fail, so callers pass the result through
// unstored() before they report a check-in.
data::Outcome storeCheckin(data::DataModule& dm, const Clock& clock, const CheckinValues& values)
{
    const data::SessionKey into = dm.checkinSession();
    data::Checkin c;
    c.callsign = values.callsign;
    c.name = values.name;
    c.location = values.location;
    c.member = values.member;
    c.session = into.id;
    c.date = into.date;
    c.arrived = clock.now();
    return dm.store().addCheckin(std::move(c));
}

CheckinEntry::CheckinEntry(data::DataModule& dm, const RunState& run, const Clock& clock)
    : m_dm(dm), m_run(run), m_clock(clock)
{}

// When this returns true, the table of the service in use stands on the licence found, and callers
// read its name, city and call from there.
bool CheckinEntry::findLicence(const QString& callsign)
{
    // A cancelled licence can carry an empty call sign; nobody is checked in as that.
    if (callsign.trimmed().isEmpty())
        return false;
    if (!m_run.service)
        return false;
    return serviceLicences().locateCallsign(callsign);
}

// Without a service this gives the HAM table, so code that needs a real service must test
// m_run.service first, as findLicence and standingOfCall do.
LicenceTable& CheckinEntry::serviceLicences() const
{
    return m_run.service == licence::Service::Gmrs ? m_dm.gmrsLicences : m_dm.hamLicences;
}

// Tells what the licence data says about a call already checked in; the standing is empty without
// a service, during an import or when the table is not active. Current call signs are tried in
// each table before previous ones, so a call held now wins over the same call given up by an
// earlier holder.
licence::CheckinStanding CheckinEntry::standingOfCall(const QString& callsign) const
{
    if (!m_run.service || m_dm.licenceImportRunning() || !serviceLicences().isActive())
        return {};
    QStringList calls = baseCallsigns(callsign);
    // A portable call is looked up by its base calls, KM7CLV/4 as KM7CLV. A call without base
    // calls stands for itself, which also keeps constFirst() below from meeting an empty list.
    if (calls.isEmpty())
        calls << callsign;
    const QDate today = m_clock.now().date();
    try {
        QList<LicenceTable*> tables{&serviceLicences()};
        if (*m_run.service == licence::Service::Gmrs)
            tables << &m_dm.hamLicences;
        for (const QString& call : calls) {
            for (LicenceTable* table : tables) {
                if (table->locateCallsign(call))
                    return licence::standingOf(*table, call, today);
            }
        }
        for (const QString& call : calls) {
            for (LicenceTable* table : tables) {
                if (table->locatePreviousCallsign(call))
                    return licence::nowHolds(call, *table, today);
            }
        }
        return licence::notInData(serviceLicences(), calls.constFirst(), today);
    } catch (const Error&) {
        // The check-in is stored; only what the licence data would add is left out.
        return {};
    }
}

bool CheckinEntry::hasSession() const
{
    return m_dm.checkinSession().isValid();
}

// Gives nothing when the check-in stands in the store, Unchanged included, else the outcome to
// show. Callers return at once when they get a value, so a value must never mean success.
std::optional<CheckinEntry::Outcome> CheckinEntry::unstored(const data::Outcome& stored)
{
    switch (stored.status) {
    case data::Outcome::Status::Stored:
    case data::Outcome::Status::Unchanged:
        return std::nullopt;
    case data::Outcome::Status::Duplicate:
        return duplicate();
    case data::Outcome::Status::Refused:
        return Outcome{Result::Refused, stored.message, {}, {}, {}};
    case data::Outcome::Status::Failed:
        break;
    }
    return Outcome{Result::Failed, stored.message, {}, {}, {}};
}

// Sets the typed text on whatever enter returns, so its many early returns need not. Upper case
// matters because checkinStatusLine compares it exactly with the stored call: typing k9xyz must
// not look like a completion to K9XYZ.
CheckinEntry::Outcome CheckinEntry::checkIn(const std::optional<Person>& completed,
                                            const QString& typedText)
{
    Outcome outcome = enter(completed, typedText);
    outcome.typed = uppercase(typedText.trimmed());
    return outcome;
}

// The tries run in a fixed order and the first match ends the search: a roster entry with exactly
// the typed call, the base calls of a portable one, the licence data, a call sign held before, and
// last the person the box completed.
CheckinEntry::Outcome CheckinEntry::enter(const std::optional<Person>& completed,
                                          const QString& typedText)
{
    if (!hasSession())
        return noSession();
    const QString typed = typedText.trimmed();
    if (typed.isEmpty() && !completed)
        return {};

    // Text holding "=" is a roster item, typed or picked in full or in part: no call sign.
    const bool item = typed.contains(u'=');
    // A full call sign beats the completion: with K9XY and K9XYZ both on the roster, typing K9XY
    // checks in K9XY even when the box has completed it to K9XYZ.
    if (!item) {
        if (const std::optional<Person> exact = licenseeFor(typed))
            return fromRoster(*exact);
    } else if (completed) {
        return fromRoster(*completed);
    }

    // An item without a completion may name a family member. If it does not read as one, it passes
    // the look-ups below, which skip items, and ends as not found.
    if (item && !completed)
        if (const std::optional<FamilyEntry> family = familyEntryOf(typed))
            return fromFamily(*family);

    const QString callsign = uppercase(typed);
    // Text that starts no roster entry and cannot be a call sign is said to be none.
    if (!item && !completed)
        if (QString why = callsignProblem(callsign); !why.isEmpty())
            return {Result::NotACallsign, why, {}, {}, {}};
    // A portable call (KM7CLV/4, VE3/W1AW) is the person of its base call: the roster's,
    // else the licensee's, checked in under the call as typed.
    const QStringList bases =
        item || !callsignProblem(callsign).isEmpty() ? QStringList() : baseCallsigns(callsign);
    for (const QString& base : bases)
        if (const std::optional<Person> person = rosterPersonFor(base))
            return fromRoster(*person, callsign);
    // The roster has had its turn by now, so people on it can check in during an import. A call
    // that needs the licence data is turned away instead of being reported as not found.
    if (!item && m_dm.licenceImportRunning() && !completed)
        return {Result::NotLookedUp,
                callsign + QStringLiteral(" was not looked up. ") + licence::importRunningMessage(),
                {},
                {},
                {}};
    // The table now stands on the base call's licence, while the typed form goes along as the call
    // to store: VE3/W1AW is checked in as typed with the details of W1AW.
    for (const QString& base : bases)
        if (findLicence(base))
            return fromLicence(callsign);
    if (!item && findLicence(callsign)) {
        // A station whose roster entry still has the call sign it held before: that person,
        // under the call given now.
        LicenceTable& licence = serviceLicences();
        const QString former = licence.value(lf::previousCallsign);
        if (const std::optional<Person> renamed = rosterPersonFor(former);
            !former.isEmpty() && renamed) {
            // Read before fromRoster, which looks up the new call in the same table for a standing
            // of its own. This one then replaces it, so the operator reads what became of the
            // former call.
            const licence::CheckinStanding standing =
                licence::nowHolds(former, licence, m_clock.now().date());
            Outcome outcome = fromRoster(*renamed, uppercase(licence.value(lf::callsign)));
            if (outcome.result == Result::Added)
                outcome.standing = standing;
            return outcome;
        }
        return fromLicence();
    }
    if (!item && !completed && m_run.service &&
        serviceLicences().locatePreviousCallsign(callsign)) {
        // A call sign given up for a newer one: the licence that holds that one now, and the
        // roster entry under it.
        LicenceTable& licence = serviceLicences();
        const licence::CheckinStanding standing =
            licence::nowHolds(callsign, licence, m_clock.now().date());
        const std::optional<Person> current =
            rosterPersonFor(uppercase(licence.value(lf::callsign)));
        Outcome outcome = current ? fromRoster(*current) : fromLicence();
        if (outcome.result == Result::Added || outcome.result == Result::AddedNewUser)
            outcome.standing = standing;
        return outcome;
    }
    // Completion saves keys only for a start that is no known call sign itself.
    if (completed)
        return fromRoster(*completed);
    return {
        Result::NotFound, isolated(callsign) + QStringLiteral(" license not found."), {}, {}, {}};
}

// Someone already on the roster under this call and name is taken from there, even during an
// import or when no licence is found. A new name is stored only once the licence has been found.
CheckinEntry::Outcome CheckinEntry::fromFamily(const FamilyEntry& family)
{
    const QString call = uppercase(family.callsign);
    if (QString why = callsignProblem(call); !why.isEmpty())
        return {Result::NotACallsign, why, {}, {}, {}};
    // An amateur licence is one person's: on a HAM net the text is no call sign.
    if (m_run.service != licence::Service::Gmrs)
        return {Result::NotACallsign,
                QStringLiteral("\"= Name\" is for GMRS families: on a HAM net each "
                               "operator checks in under their own call sign."),
                {},
                {},
                {}};
    const QString name = fitted(cf::name, propercase(family.name));
    // Call and name are compared together, because a family shares one call: a second member
    // passes, the same one again does not.
    if (checkedIn(call, name))
        return duplicate();

    const bool lookUp = !m_dm.licenceImportRunning();
    LicenceTable& licence = serviceLicences();
    const bool licensed = lookUp && findLicence(call);
    // Copied now, because fromRoster below may look up the same table again and move it to another
    // record.
    const QString licensee = licensed ? propercase(licence.value(lf::name)) : QString();
    const auto familyOf = [&licensee](Outcome outcome) {
        if (outcome.name.compare(licensee, Qt::CaseInsensitive) != 0)
            outcome.familyOf = licensee;
        return outcome;
    };

    if (const std::optional<Person> person = rosterPerson(call, name))
        return familyOf(fromRoster(*person));
    if (!lookUp)
        return {Result::NotLookedUp,
                call + QStringLiteral(" was not looked up. ") + licence::importRunningMessage(),
                {},
                {},
                {}};
    if (!licensed)
        return {
            Result::NotFound, isolated(call) + QStringLiteral(" license not found."), {}, {}, {}};
    const licence::CheckinStanding standing =
        licence::standingOf(licence, uppercase(licence.value(lf::callsign)), m_clock.now().date());
    const QString city = fitted(cf::location, propercase(licence.value(lf::city)));
    // Asked before storing, since storeLicensee may add the family member under this same call,
    // and rosterPersonFor would then find that new entry.
    const bool licenseeOnRoster = rosterPersonFor(call).has_value();
    Outcome outcome = storeLicensee(call, call, {name, city, false, true});
    if (outcome.result == Result::Added || outcome.result == Result::AddedNewUser)
        outcome.standing = standing;
    // The licensee joins only along with the first person added under a call that had nobody on
    // the roster; a household already listed is left as it is.
    if (outcome.result == Result::AddedNewUser && !licenseeOnRoster)
        enrolLicensee(call, fitted(cf::name, licensee), city);
    return familyOf(outcome);
}

void CheckinEntry::enrolLicensee(const QString& call, const QString& name, const QString& city)
{
    // The same call and name are already there when the family member typed was the licensee.
    if (name.isEmpty() || rosterPerson(call, name))
        return;
    Person p;
    p.callsign = call;
    p.name = name;
    p.location = city;
    // What the store refuses leaves the family member stored; the licensee joins at their own
    // first check-in.
    m_dm.store().savePerson(std::move(p));
}

CheckinEntry::Outcome CheckinEntry::addAsTyped(const QString& typedText)
{
    Outcome outcome = enterAsTyped(typedText);
    outcome.typed = uppercase(typedText.trimmed());
    return outcome;
}

// Skips the roster and licence look-ups and stores just the call. A call already in the session
// under whatever name is a duplicate here. The standing is asked for after storing, so it cannot
// hold up the check-in.
CheckinEntry::Outcome CheckinEntry::enterAsTyped(const QString& typedText)
{
    if (!hasSession())
        return noSession();
    const QString call = uppercase(typedText.trimmed());
    if (call.isEmpty())
        return {};
    if (QString why = callsignProblem(call); !why.isEmpty())
        return {Result::NotACallsign, why, {}, {}, {}};
    if (checkedIn(call))
        return duplicate();

    if (std::optional<Outcome> notStored =
            unstored(storeCheckin(m_dm, m_clock, {call, {}, {}, false})))
        return *notStored;
    Outcome outcome{Result::Added, {}, call, {}, {}, true};
    outcome.standing = standingOfCall(call);
    return outcome;
}

std::optional<Person> CheckinEntry::rosterPersonFor(const QString& callsign) const
{
    if (callsign.isEmpty())
        return std::nullopt;
    // The roster's people of one call stand together in the list's order: the first is it.
    const QList<Person> people = m_dm.people().withCallsign(callsign);
    if (people.isEmpty())
        return std::nullopt;
    return people.constFirst();
}

std::optional<Person> CheckinEntry::rosterPerson(const QString& callsign, const QString& name) const
{
    for (const Person& p : m_dm.people().withCallsign(callsign))
        if (sameText(p.name, name))
            return p;
    return std::nullopt;
}

// Answers from the list in memory, ahead of the store. A null name lets the call alone decide; an
// empty but non-null name is compared, so it matches a check-in without a name.
bool CheckinEntry::checkedIn(const QString& callsign, const QString& name) const
{
    // One session's check-ins: tens of rows.
    const data::CheckinModel& list = m_dm.checkinList();
    // The list may show another session than the one being checked in to, and its rows then say
    // nothing. With false the check-in goes on to the store, whose Duplicate status unstored()
    // turns into the same message.
    if (list.shown() != m_dm.checkinSession())
        return false; // the store decides
    for (int row = 0; row < list.rowCount(); ++row) {
        const data::Checkin& c = list.checkinAt(row);
        if (sameText(c.callsign, callsign) && (name.isNull() || sameText(c.name, name)))
            return true;
    }
    return false;
}

// Picks among several roster entries of one call on a GMRS net. Elsewhere, during an import,
// without a licence or when no entry's words match, the first entry is returned.
std::optional<Person> CheckinEntry::licenseeFor(const QString& callsign)
{
    std::optional<Person> first = rosterPersonFor(callsign);
    if (!first || m_run.service != licence::Service::Gmrs || m_dm.licenceImportRunning() ||
        !findLicence(callsign))
        return first;
    // The licensee's entry is the one whose every word is in the licence's name ("Rick Roe"
    // for "ROE, RICK Q"); the family's names differ.
    const auto wordsOf = [](const QString& name) {
        static const QRegularExpression between(QStringLiteral("[\\s,]+"));
        return name.toLower().split(between, Qt::SkipEmptyParts);
    };
    const QStringList licensee = wordsOf(serviceLicences().value(lf::name));
    for (const Person& p : m_dm.people().withCallsign(callsign)) {
        const QStringList words = wordsOf(p.name);
        // all_of is true for an empty list, so an entry without a name has to be excluded or it
        // would pass as the licensee.
        if (!words.isEmpty() && std::all_of(words.cbegin(), words.cend(),
                                            [&](const QString& w) { return licensee.contains(w); }))
            return p;
    }
    return first;
}

// Returns the reason a text cannot be a call sign, or an empty text when it can. An overlong call
// is turned down, not shortened as fitted() does with names and cities.
QString CheckinEntry::callsignProblem(const QString& callsign) const
{
    if (QString why = callsignRefusal(callsign); !why.isEmpty())
        return why;
    const data::FieldDef& def = checkinField(cf::callsign);
    if (data::exceedsLength(def, callsign))
        return isolated(uppercase(callsign)) +
               QStringLiteral(" is not a call sign. It is longer than ") +
               QString::number(def.length) + QStringLiteral(" characters.");
    return {};
}

// Needs serviceLicences() to stand on the wanted licence already. The standing is added only to
// results whose status line shows it; AddedNotOnRoster shows its message alone.
CheckinEntry::Outcome CheckinEntry::fromLicence(const QString& portable)
{
    const LicenceTable& licence = serviceLicences();
    const licence::CheckinStanding standing =
        licence::standingOf(licence, uppercase(licence.value(lf::callsign)), m_clock.now().date());
    Outcome outcome = storeLicensee(portable);
    if (outcome.result == Result::Added || outcome.result == Result::AddedNewUser)
        outcome.standing = standing;
    return outcome;
}

CheckinEntry::Outcome CheckinEntry::storeLicensee(const QString& portable)
{
    const LicenceTable& licence = serviceLicences();
    const QString licensed = uppercase(licence.value(lf::callsign));
    const QString name = fitted(cf::name, propercase(licence.value(lf::name)));
    const QString city = fitted(cf::location, propercase(licence.value(lf::city)));
    return storeLicensee(portable.isEmpty() ? licensed : portable, licensed,
                         {name, city, false, true});
}

// Stores the check-in first and touches the roster after, so a failed check-in leaves no new
// roster entry and a failed roster save still leaves the station checked in.
CheckinEntry::Outcome CheckinEntry::storeLicensee(const QString& call, const QString& licensed,
                                                  const Licensee& person)
{
    const QString& name = person.name;
    if (std::optional<Outcome> notStored =
            unstored(storeCheckin(m_dm, m_clock, {call, name, person.city, person.member})))
        return *notStored;
    if (!person.enrol)
        return {Result::Added, {}, call, name, {}};

    // The roster keeps the person under the licence's call, portable or not.
    if (rosterPerson(licensed, name))
        return {Result::Added, {}, call, name, {}};
    Person p;
    p.callsign = licensed;
    p.name = name;
    p.location = person.city;
    if (const data::Outcome saved = m_dm.store().savePerson(std::move(p)); !saved.stored()) {
        // The check-in is stored; a roster that cannot be written now (a shared database out
        // of reach) keeps no half-made person, and the operator is told beside the box.
        return {Result::AddedNotOnRoster,
                call + QStringLiteral(" checked in, not added to the roster: ") + saved.message,
                call,
                name,
                {}};
    }
    return {
        Result::AddedNewUser, QStringLiteral("Added new User ") + propercase(name), call, name, {}};
}

CheckinEntry::Outcome CheckinEntry::addLine(const QString& callText, const QString& nameText,
                                            const QString& locationText, bool ticked)
{
    if (!hasSession())
        return noSession();
    const QString call = uppercase(callText.trimmed());
    if (call.isEmpty())
        return {};
    Outcome outcome;
    if (QString why = callsignProblem(call); !why.isEmpty())
        outcome = {Result::NotACallsign, why, {}, {}, {}};
    else
        outcome =
            line(call, propercase(nameText.trimmed()), propercase(locationText.trimmed()), ticked);
    // Duplicates and refusals come back without a call sign; filling it in shows which line the
    // outcome belongs to.
    if (outcome.callsign.isEmpty())
        outcome.callsign = call;
    outcome.typed = call;
    return outcome;
}

// Tries the call and then its base calls on the roster, then the licence data if name or location
// is missing, and last stores just what was typed. The call stored is the typed one in each case.
CheckinEntry::Outcome CheckinEntry::line(const QString& call, const QString& name,
                                         const QString& location, bool ticked)
{
    if (checkedIn(call))
        return duplicate();
    QStringList calls{call};
    calls += baseCallsigns(call);

    // A person of the roster: the one of the name typed, else the first of the call.
    for (const QString& each : calls) {
        const std::optional<Person> first = rosterPersonFor(each);
        // With a name typed, another person under the same call is not taken: for "Ann" the loop
        // passes over an entry for "John", and the line goes on to the steps below.
        const std::optional<Person> person = !first           ? std::nullopt
                                             : name.isEmpty() ? first
                                                              : rosterPerson(each, name);
        if (!person)
            continue;
        const QString where = location.isEmpty() ? person->location : location;
        const bool member = ticked || person->current;
        if (std::optional<Outcome> notStored =
                unstored(storeCheckin(m_dm, m_clock, {call, person->name, where, member})))
            return *notStored;
        return {Result::Added, {}, call, person->name, {}};
    }

    // What was typed in full needs no look-up.
    if (name.isEmpty() || location.isEmpty()) {
        if (m_dm.licenceImportRunning())
            return {Result::NotLookedUp,
                    isolated(call) + QStringLiteral(" was not looked up. ") +
                        licence::importRunningMessage(),
                    call,
                    {},
                    {}};
        for (const QString& each : calls) {
            if (!findLicence(each))
                continue;
            const LicenceTable& licence =
                m_run.service == licence::Service::Gmrs ? m_dm.gmrsLicences : m_dm.hamLicences;
            const QString licensed = uppercase(licence.value(lf::callsign));
            // The licensee joins the roster only under the licence's own name.
            const QString licName = fitted(cf::name, propercase(licence.value(lf::name)));
            const QString city = fitted(cf::location, propercase(licence.value(lf::city)));
            // Licence values fill just the fields left blank. The last value, enrol, is true when
            // no name was typed.
            return storeLicensee(call, licensed,
                                 {name.isEmpty() ? licName : name,
                                  location.isEmpty() ? city : location, ticked, name.isEmpty()});
        }
    }
    // Reached with name and location both typed, or with no licence found for the call. The name
    // may still be empty, and asTyped then makes the status line say so.
    if (std::optional<Outcome> notStored =
            unstored(storeCheckin(m_dm, m_clock, {call, name, location, ticked})))
        return *notStored;
    return {Result::Added, {}, call, name, {}, name.isEmpty()};
}

// The second argument, when given, replaces the entry's call for this check-in: a portable form
// or, from enter, the call a station holds now. The roster entry itself is not changed.
CheckinEntry::Outcome CheckinEntry::fromRoster(const Person& picked, const QString& portable)
{
    const QString call = portable.isEmpty() ? picked.callsign : portable;
    if (checkedIn(call, picked.name))
        return duplicate();

    // The person as the roster holds it now, found by its key.
    const data::PeopleModel& people = m_dm.people();
    // The picked person may be older than the list, so name, location and member mark are read
    // again through the row id.
    const int row = people.rowOf(picked.rowid);
    if (row < 0)
        return {Result::Nothing, {}, call, picked.name, {}}; // the person was deleted meanwhile
    const Person person = people.personAt(row);
    if (std::optional<Outcome> notStored = unstored(
            storeCheckin(m_dm, m_clock, {call, person.name, person.location, person.current})))
        return *notStored;
    Outcome outcome{Result::Added, {}, call, person.name, {}};
    outcome.standing = standingOfCall(call);
    return outcome;
}

} // namespace vandrel
