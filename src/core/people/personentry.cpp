#include "core/people/personentry.h"

#include "core/app/runstate.h"
#include "core/data/datamodule.h"
#include "core/text/texthelpers.h"

namespace vandrel {

using data::LicenceTable;
using data::TableCursor;

namespace {

const QString kCallsign = QStringLiteral("callsign");
const QString kName = QStringLiteral("Name");
const QString kLocation = QStringLiteral("location");

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

QString guessService(const QString& callsign)
{
    const bool digit = (callsign.size() > 1 && isAsciiDigit(callsign.at(1))) ||
                       (callsign.size() > 2 && isAsciiDigit(callsign.at(2)));
    return digit ? QStringLiteral("HAM") : QStringLiteral("GMRS");
}

PersonEntry::PersonEntry(data::DataModule& dm, const Clock& clock) : m_dm(dm), m_clock(clock) {}

void PersonEntry::start()
{
    m_dm.members.insert();
}

PersonEntry::Lookup PersonEntry::lookup(const QString& typed, licence::Service service)
{
    const bool gmrs = service == licence::Service::Gmrs;
    LicenceTable& licence = gmrs ? m_dm.gmrsLicences : m_dm.hamLicences;
    const QString callsign = typed.trimmed();
    // A cancelled licence can carry an empty call sign; nobody is added as that.
    if (callsign.isEmpty() || !licence.locateCallsign(callsign))
        return {false, QStringLiteral("No FCC license found for ") + typed};

    TableCursor& members = m_dm.members;
    const QString call = licence.value(QStringLiteral("callsign"));
    const QString name = members.fitted(kName, licence.value(QStringLiteral("name")));
    // A second look-up after the first one stored its licensee adds another person.
    if (!members.isEditing())
        members.insert();
    members.setValue(kCallsign, call);
    members.setValue(kName, name);
    members.setValue(kLocation, members.fitted(kLocation, licence.value(QStringLiteral("city"))));
    members.setValue(
        QStringLiteral("phone"),
        members.fitted(QStringLiteral("phone"), licence.value(QStringLiteral("phone"))));
    members.setValue(QStringLiteral("arrl"), false);
    members.setValue(QStringLiteral("current"), false);
    members.post();
    showStored(uppercase(call), propercase(name));
    return {true, {}};
}

QString PersonEntry::save()
{
    TableCursor& members = m_dm.members;
    if (!members.isEditing())
        return {};
    const QString call = members.text(kCallsign);
    const QString name = members.text(kName);
    if (QString problem = members.tryPost(); !problem.isEmpty())
        return problem;
    showStored(uppercase(call), propercase(name));
    return {};
}

void PersonEntry::another()
{
    m_dm.members.insert();
}

void PersonEntry::close()
{
    m_dm.members.cancel();
}

void PersonEntry::showStored(const QString& callsign, const QString& name)
{
    TableCursor& members = m_dm.members;
    if (members.isEditing() || callsign.isEmpty())
        return;
    members.locate({kCallsign, kName}, {callsign, name}, true);
}

} // namespace vandrel
