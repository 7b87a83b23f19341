/*
 * Brings a row's text fields to their stored letter case in place; a member row is first tested
 * for a usable call sign and otherwise left untouched.
 */
#include "core/data/recordrules.h"

#include "core/text/texthelpers.h"

namespace vandrel::data {

bool normaliseMember(QString& callsign, QString& name, QString& location)
{
    if (callsign.isEmpty() || callsign.contains(QLatin1String("uninitialized")))
        return false;
    callsign = uppercase(callsign);
    name = propercase(name);
    location = propercase(location);
    return true;
}

void normaliseSession(QString& control, QString& netname)
{
    control = propercase(control);
    netname = propercase(netname);
}

} // namespace vandrel::data
