#pragma once

#include "core/data/records.h"

#include <QString>

namespace vandrel::console {

// What a net's script may speak of the running session.
struct ScriptValues
{
    QString date;  // {date}: the session's date as stored, MM/dd/yyyy
    QString time;  // {time}: when it started, "7:00 PM"
    QString net;   // {net}
    QString ncs;   // {ncs}: net control
    QString club;  // {club}: the organisation of the settings
    int count = 0; // {count}: the check-ins so far
};

// The values of a running session, its count of check-ins and the club's name.
ScriptValues scriptValuesOf(const data::Session& session, int count, const QString& club);

// The script with {date}, {time}, {net}, {ncs}, {club} and {count} (letter case ignored) filled
// in; any other text in braces stays as it is.
QString fillScript(const QString& script, const ScriptValues& values);

// Whether the script holds {count}, so that the viewer fills it in again with each check-in.
bool scriptHasCount(const QString& script);

} // namespace vandrel::console
