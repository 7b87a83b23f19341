/*
 * Adds and changes roster people through the store while remembering the one shown. m_shown holds
 * that person as last stored, or a blank one whose rowid of 0 marks it as new. Saving, ticking and
 * moving on each build a candidate from it and compare the two, so an unchanged stored person is
 * not written again. After a successful store the row is read back from the people model into
 * m_shown. A look-up instead builds a new person from the licence tables.
 */
#include "core/people/personentry.h"

#include "core/data/datamodule.h"
#include "core/data/fields.h"
#include "core/data/peoplemodel.h"
#include "core/licence/licenceimport.h"
#include "core/text/bidi.h"

namespace vandrel {

using data::LicenceTable;
using data::Outcome;
using data::Person;

namespace {

namespace lf = data::field::licences;

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The text cut to its field's length in the roster.
QString fitted(int column, const QString& text)
{
    return data::fitToLength(text, data::memberFields().at(column).length);
}

// Compares what the window lets the operator enter; the rowid is left out, so a stored person and
// a new one can match.
bool sameTyped(const Person& a, const Person& b)
{
    return a.callsign == b.callsign && a.name == b.name && a.location == b.location &&
           a.phone == b.phone && a.handle == b.handle && a.current == b.current && a.arrl == b.arrl;
}

bool blank(const Person& p)
{
    return sameTyped(p, Person{});
}

} // namespace

QString guessService(const QString& callsign)
{
    // Positions count from 0: N0CALL has a digit at 1 and gives the amateur service, while four
    // leading letters give GMRS. Text too short to have a digit there, even an empty one, also
    // gives GMRS.
    const bool digit = (callsign.size() > 1 && isAsciiDigit(callsign.at(1))) ||
                       (callsign.size() > 2 && isAsciiDigit(callsign.at(2)));
    return licence::serviceText(digit ? licence::Service::Ham : licence::Service::Gmrs);
}

PersonEntry::PersonEntry(data::DataModule& dm) : m_dm(dm) {}

void PersonEntry::start()
{
    m_shown = Person{};
}

Person PersonEntry::withTyped(const Person& typed) const
{
    // Starting from the person shown keeps the rowid, by which a save changes that person and does
    // not add another.
    Person p = m_shown;
    p.callsign = typed.callsign;
    p.name = typed.name;
    p.location = typed.location;
    p.phone = typed.phone;
    p.handle = typed.handle;
    p.current = typed.current;
    p.arrl = typed.arrl;
    return p;
}

void PersonEntry::showStored(const Outcome& o)
{
    const data::PeopleModel& people = m_dm.people();
    // When the model has no such row, the person shown stays as it was.
    if (const int row = people.rowOf(o.rowid); row >= 0)
        m_shown = people.personAt(row);
}

PersonEntry::Lookup PersonEntry::lookup(const Person& typed, licence::Service service)
{
    const bool gmrs = service == licence::Service::Gmrs;
    LicenceTable& licence = gmrs ? m_dm.gmrsLicences : m_dm.hamLicences;
    const QString callsign = typed.callsign.trimmed();
    if (m_dm.licenceImportRunning())
        return {false, licence::importRunningMessage()};
    // A cancelled licence can carry an empty call sign; nobody is added as that.
    if (callsign.isEmpty() || !licence.locateCallsign(callsign))
        return {false, QStringLiteral("No FCC license found for ") + isolated(typed.callsign)};

    Person licensee;
    licensee.callsign = licence.value(lf::callsign);
    // Licence texts can be longer than the roster allows, so they are cut to length before the
    // store sees them. The numbers are positions in memberFields().
    licensee.name = fitted(1, licence.value(lf::name));
    licensee.location = fitted(2, licence.value(lf::city));
    licensee.phone = fitted(4, licence.value(lf::phone));
    licensee.handle = typed.handle;
    // A second look-up after the first one stored its licensee adds another person.
    const Outcome o = m_dm.store().savePerson(licensee);
    if (!o.stored())
        return {false, o.message};
    showStored(o);
    return {true, {}};
}

Outcome PersonEntry::save(const Person& typed)
{
    const Person p = withTyped(typed);
    // Only a stored person can be Unchanged here; a new one goes to the store even when blank, and
    // the store's answer is returned.
    if (p.rowid != 0 && p == m_shown)
        return {Outcome::Status::Unchanged, {}, p.rowid};
    Outcome o = m_dm.store().savePerson(p);
    if (o.stored())
        showStored(o);
    return o;
}

Outcome PersonEntry::tick(bool current, bool arrl)
{
    if (m_shown.rowid == 0)
        return {Outcome::Status::Unchanged, {}, 0};
    // Built from the stored person, not from the typed text, so half-finished edits are not stored
    // along with a tick and still count as changes at the next save.
    Person p = m_shown;
    p.current = current;
    p.arrl = arrl;
    if (p == m_shown)
        return {Outcome::Status::Unchanged, {}, p.rowid};
    Outcome o = m_dm.store().savePerson(p);
    if (o.stored())
        showStored(o);
    return o;
}

Outcome PersonEntry::another(const Person& typed)
{
    const Person p = withTyped(typed);
    // A new person with nothing typed, or a stored one unchanged, is simply left.
    Outcome o{Outcome::Status::Unchanged, {}, p.rowid};
    // A new person is measured against a blank one, a stored person against its stored state. A
    // single typed name is therefore enough to cause a save.
    if (p.rowid == 0 ? !blank(p) : p != m_shown)
        o = save(typed);
    // Returning before start() keeps the rowid, so another try after a refusal still changes the
    // same person.
    if (o.status != Outcome::Status::Stored && o.status != Outcome::Status::Unchanged)
        return o;
    start();
    return o;
}

} // namespace vandrel
