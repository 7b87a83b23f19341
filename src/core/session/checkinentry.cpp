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
using data::TableCursor;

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
    const QString completed = !typedCall.isEmpty() && typedCall != outcome.callsign
                                  ? QStringLiteral(" (") + typedCall + QStringLiteral(" typed)")
                                  : QString();
    // The check-in is made whatever the licence data says: net control decides.
    const auto withStanding = [&outcome](const QString& line) -> QString {
        const licence::CheckinStanding& standing = outcome.standing;
        if (standing.text.isEmpty())
            return line;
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
    case Result::Nothing:
        if (!outcome.callsign.isEmpty())
            return station(outcome) +
                   QStringLiteral(" is no longer on the roster; nobody checked in.");
        return QStringLiteral("Nothing typed; nobody checked in.");
    case Result::AddedNotOnRoster:
    case Result::NotFound:
    case Result::NotLookedUp:
    case Result::Duplicate:
    case Result::NoSession:
    case Result::NotACallsign:
        break;
    }
    return outcome.message;
}

bool quickSearchLess(const QString& a, const QString& b)
{
    const int folded = a.compare(b, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : a < b;
}

bool storeCheckin(data::DataModule& dm, const RunState& run, const Clock& clock,
                  const CheckinValues& values)
{
    TableCursor& checkins = dm.checkins;
    checkins.append();
    checkins.setValue(cf::callsign, values.callsign);
    checkins.setValue(cf::name, values.name);
    checkins.setValue(cf::location, values.location);
    checkins.setValue(cf::member, values.member);
    checkins.setValue(cf::date, values.date);
    checkins.setValue(cf::session, run.currentSessionId);
    checkins.setValue(cf::checkedIn, clock.now());
    return checkins.post() != TableCursor::PostResult::Duplicate;
}

CheckinEntry::CheckinEntry(data::DataModule& dm, const RunState& run, const Clock& clock)
    : m_dm(dm), m_run(run), m_clock(clock)
{}

bool CheckinEntry::findLicence(const QString& callsign)
{
    // A cancelled licence can carry an empty call sign; nobody is checked in as that.
    if (callsign.trimmed().isEmpty())
        return false;
    if (!m_run.service)
        return false;
    return serviceLicences().locateCallsign(callsign);
}

LicenceTable& CheckinEntry::serviceLicences() const
{
    return m_run.service == licence::Service::Gmrs ? m_dm.gmrsLicences : m_dm.hamLicences;
}

licence::CheckinStanding CheckinEntry::standingOfCall(const QString& callsign) const
{
    if (!m_run.service || m_dm.licenceImportRunning() || !serviceLicences().isActive())
        return {};
    QStringList calls = baseCallsigns(callsign);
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

CheckinEntry::Outcome CheckinEntry::checkIn(const QString& completedItem, const QString& typedText,
                                            const QString& dateText)
{
    Outcome outcome = enter(completedItem, typedText, dateText);
    outcome.typed = uppercase(typedText.trimmed());
    return outcome;
}

CheckinEntry::Outcome CheckinEntry::enter(const QString& completedItem, const QString& typedText,
                                          const QString& dateText)
{
    if (!m_dm.sessions.isActive() || m_dm.sessions.isEmpty())
        return noSession();
    const QString typed = typedText.trimmed();
    if (typed.isEmpty() && completedItem.isEmpty())
        return {};

    // Text holding "=" is a roster item, typed or picked in full or in part: no call sign.
    const bool item = typed.contains(u'=');
    if (!item) {
        const QString exact = licenseeItemFor(typed);
        if (!exact.isEmpty())
            return fromRoster(exact, dateText);
    } else if (!completedItem.isEmpty()) {
        return fromRoster(completedItem, dateText);
    }

    if (item && completedItem.isEmpty())
        if (const std::optional<FamilyEntry> family = familyEntryOf(typed))
            return fromFamily(*family, dateText);

    const QString callsign = uppercase(typed);
    // Text that starts no roster entry and cannot be a call sign is said to be none.
    if (!item && completedItem.isEmpty())
        if (QString why = callsignProblem(callsign); !why.isEmpty())
            return {Result::NotACallsign, why, {}, {}, {}};
    // A portable call (KM7CLV/4, VE3/W1AW) is the person of its base call: the roster's,
    // else the licensee's, checked in under the call as typed.
    const QStringList bases =
        item || !callsignProblem(callsign).isEmpty() ? QStringList() : baseCallsigns(callsign);
    for (const QString& base : bases)
        if (const QString person = rosterItemFor(base); !person.isEmpty())
            return fromRoster(person, dateText, callsign);
    if (!item && m_dm.licenceImportRunning() && completedItem.isEmpty())
        return {Result::NotLookedUp,
                callsign + QStringLiteral(" was not looked up. ") + licence::importRunningMessage(),
                {},
                {},
                {}};
    for (const QString& base : bases)
        if (findLicence(base))
            return fromLicence(callsign);
    if (!item && findLicence(callsign)) {
        // A station whose roster entry still has the call sign it held before: that person,
        // under the call given now.
        LicenceTable& licence = serviceLicences();
        const QString former = licence.value(lf::previousCallsign);
        if (const QString renamed = rosterItemFor(former);
            !former.isEmpty() && !renamed.isEmpty()) {
            const licence::CheckinStanding standing =
                licence::nowHolds(former, licence, m_clock.now().date());
            Outcome outcome = fromRoster(renamed, dateText, uppercase(licence.value(lf::callsign)));
            if (outcome.result == Result::Added)
                outcome.standing = standing;
            return outcome;
        }
        return fromLicence();
    }
    if (!item && completedItem.isEmpty() && m_run.service &&
        serviceLicences().locatePreviousCallsign(callsign)) {
        // A call sign given up for a newer one: the licence that holds that one now, and the
        // roster entry under it.
        LicenceTable& licence = serviceLicences();
        const licence::CheckinStanding standing =
            licence::nowHolds(callsign, licence, m_clock.now().date());
        const QString current = rosterItemFor(uppercase(licence.value(lf::callsign)));
        Outcome outcome = current.isEmpty() ? fromLicence() : fromRoster(current, dateText);
        if (outcome.result == Result::Added || outcome.result == Result::AddedNewUser)
            outcome.standing = standing;
        return outcome;
    }
    // Completion saves keys only for a start that is no known call sign itself.
    if (!completedItem.isEmpty())
        return fromRoster(completedItem, dateText);
    return {
        Result::NotFound, isolated(callsign) + QStringLiteral(" license not found."), {}, {}, {}};
}

CheckinEntry::Outcome CheckinEntry::fromFamily(const FamilyEntry& family, const QString& dateText)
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
    TableCursor& checkins = m_dm.checkins;
    const QString name = checkins.fitted(cf::name, propercase(family.name));
    if (checkins.find({cf::callsign, cf::name}, {call, name}, true) >= 0)
        return duplicate();

    const bool lookUp = !m_dm.licenceImportRunning();
    LicenceTable& licence = serviceLicences();
    const bool licensed = lookUp && findLicence(call);
    const QString licensee = licensed ? propercase(licence.value(lf::name)) : QString();
    const auto familyOf = [&licensee](Outcome outcome) {
        if (outcome.name.compare(licensee, Qt::CaseInsensitive) != 0)
            outcome.familyOf = licensee;
        return outcome;
    };

    const TableCursor& members = m_dm.members;
    if (const int row = members.find({mf::callsign, mf::name}, {call, name}, true); row >= 0)
        return familyOf(fromRoster(members.valueAt(row, mf::callsign).toString() + u'=' +
                                       members.valueAt(row, mf::name).toString(),
                                   dateText));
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
    const QString city = checkins.fitted(cf::location, propercase(licence.value(lf::city)));
    const bool licenseeOnRoster = !rosterItemFor(call).isEmpty();
    Outcome outcome = storeLicensee(call, call, {name, city, false, true});
    if (outcome.result == Result::Added || outcome.result == Result::AddedNewUser)
        outcome.standing = standing;
    if (outcome.result == Result::AddedNewUser && !licenseeOnRoster)
        enrolLicensee(call, checkins.fitted(cf::name, licensee), city);
    return familyOf(outcome);
}

void CheckinEntry::enrolLicensee(const QString& call, const QString& name, const QString& city)
{
    TableCursor& members = m_dm.members;
    if (name.isEmpty() || members.find({mf::callsign, mf::name}, {call, name}, true) >= 0)
        return;
    members.append();
    try {
        members.setValue(mf::name, name);
        members.setValue(mf::callsign, call);
        members.setValue(mf::location, city);
        members.setValue(mf::current, false);
        members.post();
    } catch (const Error&) {
        // The family member is stored; the licensee joins at their own first check-in.
        members.cancel();
    }
}

CheckinEntry::Outcome CheckinEntry::addAsTyped(const QString& typedText)
{
    Outcome outcome = enterAsTyped(typedText);
    outcome.typed = uppercase(typedText.trimmed());
    return outcome;
}

CheckinEntry::Outcome CheckinEntry::enterAsTyped(const QString& typedText)
{
    if (!m_dm.sessions.isActive() || m_dm.sessions.isEmpty())
        return noSession();
    const QString call = uppercase(typedText.trimmed());
    if (call.isEmpty())
        return {};
    TableCursor& checkins = m_dm.checkins;
    if (QString why = callsignProblem(call); !why.isEmpty())
        return {Result::NotACallsign, why, {}, {}, {}};
    if (checkins.find({cf::callsign}, {call}, true) >= 0)
        return duplicate();

    if (!storeCheckin(m_dm, m_run, m_clock,
                      {call, {}, {}, false, m_dm.sessions.value(data::field::sessions::date)}))
        return duplicate();
    Outcome outcome{Result::Added, {}, call, {}, {}, true};
    outcome.standing = standingOfCall(call);
    return outcome;
}

QString CheckinEntry::rosterItemFor(const QString& callsign) const
{
    if (callsign.isEmpty())
        return {};
    const TableCursor& members = m_dm.members;
    QString best;
    for (const int row : members.findAll({mf::callsign}, {callsign}, true)) {
        const QString call = members.valueAt(row, mf::callsign).toString();
        const QString item = call + u'=' + members.valueAt(row, mf::name).toString();
        if (best.isEmpty() || quickSearchLess(item, best))
            best = item;
    }
    return best;
}

QString CheckinEntry::licenseeItemFor(const QString& callsign)
{
    QString first = rosterItemFor(callsign);
    if (first.isEmpty() || m_run.service != licence::Service::Gmrs || m_dm.licenceImportRunning() ||
        !findLicence(callsign))
        return first;
    // The licensee's entry is the one whose every word is in the licence's name ("Rick Roe"
    // for "ROE, RICK Q"); the family's names differ.
    const auto wordsOf = [](const QString& name) {
        static const QRegularExpression between(QStringLiteral("[\\s,]+"));
        return name.toLower().split(between, Qt::SkipEmptyParts);
    };
    const QStringList licensee = wordsOf(serviceLicences().value(lf::name));
    const TableCursor& members = m_dm.members;
    for (int row = members.find({mf::callsign}, {callsign}, true);
         row >= 0 && row < members.rowCount(); ++row) {
        const QString call = members.valueAt(row, mf::callsign).toString();
        if (call.compare(callsign, Qt::CaseInsensitive) != 0)
            continue;
        const QString name = members.valueAt(row, mf::name).toString();
        const QStringList words = wordsOf(name);
        if (!words.isEmpty() && std::all_of(words.cbegin(), words.cend(),
                                            [&](const QString& w) { return licensee.contains(w); }))
            return call + u'=' + name;
    }
    return first;
}

QString CheckinEntry::callsignProblem(const QString& callsign) const
{
    if (QString why = callsignRefusal(callsign); !why.isEmpty())
        return why;
    const data::FieldDef& def = m_dm.checkins.field(cf::callsign);
    if (data::exceedsLength(def, callsign))
        return isolated(uppercase(callsign)) +
               QStringLiteral(" is not a call sign. It is longer than ") +
               QString::number(def.length) + QStringLiteral(" characters.");
    return {};
}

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
    TableCursor& checkins = m_dm.checkins;
    const QString licensed = uppercase(licence.value(lf::callsign));
    const QString name = checkins.fitted(cf::name, propercase(licence.value(lf::name)));
    const QString city = checkins.fitted(cf::location, propercase(licence.value(lf::city)));
    return storeLicensee(portable.isEmpty() ? licensed : portable, licensed,
                         {name, city, false, true});
}

CheckinEntry::Outcome CheckinEntry::storeLicensee(const QString& call, const QString& licensed,
                                                  const Licensee& person)
{
    const QString& name = person.name;
    if (!storeCheckin(m_dm, m_run, m_clock,
                      {call, name, person.city, person.member,
                       m_dm.sessions.value(data::field::sessions::date)}))
        return duplicate();
    if (!person.enrol)
        return {Result::Added, {}, call, name, {}};

    // The roster keeps the person under the licence's call, portable or not.
    TableCursor& members = m_dm.members;
    if (members.find({mf::callsign, mf::name}, {licensed, name}, true) >= 0)
        return {Result::Added, {}, call, name, {}};
    members.append();
    try {
        members.setValue(mf::name, name);
        members.setValue(mf::callsign, licensed);
        members.setValue(mf::location, person.city);
        members.setValue(mf::current, false);
        members.post();
    } catch (const Error& e) {
        // The check-in is stored; a roster that cannot be written now (a shared database out
        // of reach) keeps no half-made person, and the operator is told beside the box.
        members.cancel();
        return {Result::AddedNotOnRoster,
                call + QStringLiteral(" checked in, not added to the roster: ") + e.text(),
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
    if (!m_dm.sessions.isActive() || m_dm.sessions.isEmpty())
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
    if (outcome.callsign.isEmpty())
        outcome.callsign = call;
    outcome.typed = call;
    return outcome;
}

CheckinEntry::Outcome CheckinEntry::line(const QString& call, const QString& name,
                                         const QString& location, bool ticked)
{
    TableCursor& checkins = m_dm.checkins;
    if (checkins.find({cf::callsign}, {call}, true) >= 0)
        return duplicate();
    const QVariant date = m_dm.sessions.value(data::field::sessions::date);
    QStringList calls{call};
    calls += baseCallsigns(call);

    // A person of the roster: the one of the name typed, else the first of the call.
    const TableCursor& members = m_dm.members;
    for (const QString& each : calls) {
        const QString item = rosterItemFor(each);
        const int row = name.isEmpty() ? members.find({mf::callsign, mf::name},
                                                      {each, item.section(u'=', 1)}, true)
                                       : members.find({mf::callsign, mf::name}, {each, name}, true);
        if (item.isEmpty() || row < 0)
            continue;
        const QString rosterName = members.valueAt(row, mf::name).toString();
        const QString where =
            location.isEmpty() ? members.valueAt(row, mf::location).toString() : location;
        const bool member = ticked || members.valueAt(row, mf::current).toBool();
        if (!storeCheckin(m_dm, m_run, m_clock, {call, rosterName, where, member, date}))
            return duplicate();
        return {Result::Added, {}, call, rosterName, {}};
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
            const QString licName = checkins.fitted(cf::name, propercase(licence.value(lf::name)));
            const QString city = checkins.fitted(cf::location, propercase(licence.value(lf::city)));
            return storeLicensee(call, licensed,
                                 {name.isEmpty() ? licName : name,
                                  location.isEmpty() ? city : location, ticked, name.isEmpty()});
        }
    }
    if (!storeCheckin(m_dm, m_run, m_clock, {call, name, location, ticked, date}))
        return duplicate();
    return {Result::Added, {}, call, name, {}, name.isEmpty()};
}

CheckinEntry::Outcome CheckinEntry::fromRoster(const QString& item, const QString& dateText,
                                               const QString& portable)
{
    const qsizetype eq = item.indexOf(u'=');
    const QString rosterCall = eq < 0 ? item : item.left(eq);
    const QString name = eq < 0 ? QString() : item.mid(eq + 1);
    const QString call = portable.isEmpty() ? rosterCall : portable;

    TableCursor& checkins = m_dm.checkins;
    if (checkins.find({cf::callsign, cf::name}, {call, name}, true) >= 0)
        return duplicate();

    TableCursor& members = m_dm.members;
    const int row = members.find({mf::callsign, mf::name}, {rosterCall, name}, true);
    if (row < 0)
        return {Result::Nothing, {}, call, name, {}}; // the person was deleted meanwhile
    if (!storeCheckin(m_dm, m_run, m_clock,
                      {call, name, members.valueAt(row, mf::location).toString(),
                       members.valueAt(row, mf::current).toBool(), dateText}))
        return duplicate();
    Outcome outcome{Result::Added, {}, call, name, {}};
    outcome.standing = standingOfCall(call);
    return outcome;
}

} // namespace vandrel
