#pragma once

#include <QDate>
#include <QString>

namespace vandrel::licence {

// The FCC's licence status code (HD.dat) in words: "Active", "Expired", "Cancelled",
// "Terminated", and the rarer pending states; empty for none; a code it does not know as it
// stands. Upper case only, as the files hold them.
QString licenceStatusName(const QString& code);

// The FCC's amateur operator class code (AM.dat) in words: "Novice", "Technician",
// "Technician Plus", "General", "Advanced", "Amateur Extra"; empty for none; a code it does not
// know as it stands.
QString operatorClassName(const QString& code);

// A date of the licence files ("mm/dd/yyyy"); invalid for anything else.
QDate licenceDate(const QString& text);

} // namespace vandrel::licence
