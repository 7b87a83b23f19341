#include "core/people/personentry.h"

#include "core/app/runstate.h"
#include "core/data/datamodule.h"
#include "core/licence/licenceimport.h"
#include "core/licence/service.h"
#include "core/text/bidi.h"
#include "core/text/texthelpers.h"

namespace vandrel {

using data::LicenceTable;
using data::TableCursor;

namespace {

namespace mf = data::field::members;
namespace lf = data::field::licences;

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

QString guessService(const QString& callsign)
{
    const bool digit = (callsign.size() > 1 && isAsciiDigit(callsign.at(1))) ||
                       (callsign.size() > 2 && isAsciiDigit(callsign.at(2)));
    return licence::serviceText(digit ? licence::Service::Ham : licence::Service::Gmrs);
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
    if (m_dm.licenceImportRunning())
        return {false, licence::importRunningMessage()};
    // A cancelled licence can carry an empty call sign; nobody is added as that.
    if (callsign.isEmpty() || !licence.locateCallsign(callsign))
        return {false, QStringLiteral("No FCC license found for ") + isolated(typed)};

    TableCursor& members = m_dm.members;
    const QString call = licence.value(lf::callsign);
    const QString name = members.fitted(mf::name, licence.value(lf::name));
    // A second look-up after the first one stored its licensee adds another person.
    if (!members.isEditing())
        members.insert();
    members.setValue(mf::callsign, call);
    members.setValue(mf::name, name);
    members.setValue(mf::location, members.fitted(mf::location, licence.value(lf::city)));
    members.setValue(mf::phone, members.fitted(mf::phone, licence.value(lf::phone)));
    members.setValue(mf::arrl, false);
    members.setValue(mf::current, false);
    members.post();
    showStored(uppercase(call), propercase(name));
    return {true, {}};
}

QString PersonEntry::save()
{
    TableCursor& members = m_dm.members;
    if (!members.isEditing())
        return {};
    const QString call = members.text(mf::callsign);
    const QString name = members.text(mf::name);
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
    members.locate({mf::callsign, mf::name}, {callsign, name}, true);
}

} // namespace vandrel
