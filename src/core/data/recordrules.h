#pragma once

#include <QString>

namespace vandrel::data {

// The normalisation a row gets before it is stored, whichever way it arrives: typed into a
// window or merged from another installation.

// A person: call sign upper-case, name and location in proper case. Returns false, changing
// nothing, when the row must not be stored at all: no call sign, or the "uninitialized"
// placeholder of an entry never filled in.
bool normaliseMember(QString& callsign, QString& name, QString& location);

// A session: net control and net name in proper case.
void normaliseSession(QString& control, QString& netname);

} // namespace vandrel::data
