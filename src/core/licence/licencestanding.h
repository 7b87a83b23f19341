#pragma once

#include <QDate>
#include <QString>

namespace vandrel::data {
class LicenceTable;
}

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

// Whether a licence of the FCC's status code and expiry date ("mm/dd/yyyy") has lapsed by the
// given day: expired, or active by its code while its expiry date has passed (the weekly files
// change a status some time after the date).
bool expiredOn(const QString& code, const QString& expires, const QDate& today);

// What the search windows say of a licence's status on the given day: "Active", "Expired" (for
// an active licence past its expiry date too, as the check-in says), or the FCC's own word
// ("Cancelled", "Terminated"); "Expired" for a code without a word. Without a day, the status
// as the files hold it.
QString statusOn(const QString& code, const QString& expires, const QDate& today);

// What the licence data says of a station as it is checked in.
struct CheckinStanding
{
    // "General, expires 03/2031"; or, said plainly (alarm): "W1XYZ: licence expired 02/2024",
    // "W1XYZ: licence cancelled 07/2024", "W1XYZ: licence terminated", "W1XYZ: not in the
    // licence data"; "N1ABC now holds K1ZZZ". Empty when there is nothing to say.
    QString text;
    bool alarm = false; // the licence is not in force, or there is none
};

// Of the licence at the table's current row, checked in as callsign on the given day. A
// licence whose status is active but whose expiry date has passed counts as expired.
CheckinStanding standingOf(const data::LicenceTable& licence, const QString& callsign,
                           const QDate& today);

// Of a call sign the table does not hold: said only while the table's data is at most a
// month old, since a newer licence may not be in older data yet.
CheckinStanding notInData(const data::LicenceTable& table, const QString& callsign,
                          const QDate& today);

// Of a former call sign, for the licence at the table's current row that holds it now:
// "N1ABC now holds K1ZZZ", then what standingOf says of that licence.
CheckinStanding nowHolds(const QString& formerCallsign, const data::LicenceTable& licence,
                         const QDate& today);

} // namespace vandrel::licence
