#include "core/session/checkinentry.h"

#include "core/app/clock.h"
#include "core/app/runstate.h"
#include "core/data/datamodule.h"
#include "core/text/texthelpers.h"

namespace vandrel {

using data::LicenceTable;
using data::TableCursor;

namespace {

const QString kCallsign = QStringLiteral("callsign");
const QString kName = QStringLiteral("name");
const QString kLocation = QStringLiteral("location");

} // namespace

void storeCheckin(data::Tdm& dm, const RunState& run, const Clock& clock,
                  const CheckinValues& values)
{
    TableCursor& checkins = dm.checkins;
    checkins.append();
    checkins.setValue(kCallsign, values.callsign);
    checkins.setValue(kName, values.name);
    checkins.setValue(kLocation, values.location);
    checkins.setValue(QStringLiteral("member"), values.member);
    checkins.setValue(QStringLiteral("date"), values.date);
    checkins.setValue(QStringLiteral("session"), run.currentSessionId);
    checkins.setValue(QStringLiteral("seq"), clock.now());
    checkins.post();
}

CheckinEntry::CheckinEntry(data::Tdm& dm, RunState& run, const Clock& clock)
    : m_dm(dm), m_run(run), m_clock(clock)
{}

bool CheckinEntry::findlicense(const QString& callsign)
{
    // A cancelled licence can carry an empty call sign; nobody is checked in as that.
    if (callsign.trimmed().isEmpty())
        return false;
    LicenceTable* table = m_run.gmrs ? &m_dm.gen : m_run.ham ? &m_dm.hen : nullptr;
    return table && table->locateCallsign(callsign);
}

CheckinEntry::Outcome CheckinEntry::addcheckin(const QString& selectedItem,
                                               const QString& typedText, const QString& dateText)
{
    if (!m_dm.sess.isActive() || m_dm.sess.isEmpty())
        return {Result::NoSession,
                QStringLiteral("There is no session to check in to. Press New Session first.")};
    if (!selectedItem.isEmpty())
        return fromRoster(selectedItem, dateText);

    const QString callsign = uppercase(typedText.trimmed());
    m_run.found = findlicense(callsign);
    if (!m_run.found)
        return {Result::NotFound, callsign + QStringLiteral(" license not found.")};
    return fromLicence();
}

CheckinEntry::Outcome CheckinEntry::fromLicence()
{
    const LicenceTable& licence = m_run.gmrs ? m_dm.gen : m_dm.hen;
    TableCursor& checkins = m_dm.checkins;
    const QString call = uppercase(licence.value(kCallsign));
    const QString name = checkins.fitted(kName, propercase(licence.value(kName)));
    const QString city =
        checkins.fitted(kLocation, propercase(licence.value(QStringLiteral("city"))));

    m_run.lastCallsign = call;
    m_run.lastName = name;
    m_run.lastLocation = city;
    m_run.lastMember = false;
    storeCheckin(m_dm, m_run, m_clock,
                 {call, name, city, false, m_dm.sess.value(QStringLiteral("date"))});

    TableCursor& members = m_dm.members;
    if (members.find({kCallsign, QStringLiteral("Name")}, {call, name}, true) >= 0)
        return {Result::Added, {}};
    members.append();
    members.setValue(QStringLiteral("Name"), name);
    members.setValue(kCallsign, call);
    members.setValue(kLocation, city);
    members.setValue(QStringLiteral("current"), m_run.lastMember);
    members.post();
    return {Result::AddedNewUser, QStringLiteral("Added new User ") + propercase(name)};
}

CheckinEntry::Outcome CheckinEntry::fromRoster(const QString& item, const QString& dateText)
{
    const qsizetype eq = item.indexOf(u'=');
    const QString call = eq < 0 ? item : item.left(eq);
    const QString name = eq < 0 ? QString() : item.mid(eq + 1);

    TableCursor& checkins = m_dm.checkins;
    if (checkins.find({kCallsign, kName}, {call, name}, true) >= 0)
        return {Result::Duplicate, QStringLiteral("Duplicate entry ignored")};

    TableCursor& members = m_dm.members;
    const int row = members.find({kCallsign, QStringLiteral("Name")}, {call, name}, true);
    if (row < 0)
        return {Result::Nothing, {}};
    storeCheckin(m_dm, m_run, m_clock,
                 {call, name, members.valueAt(row, kLocation).toString(),
                  members.valueAt(row, QStringLiteral("current")).toBool(), dateText});
    return {Result::Added, {}};
}

} // namespace vandrel
