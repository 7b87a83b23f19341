#pragma once

// The names of the tables and fields of net.db and fcc.db, and the field definitions the
// cursors open with. SQLite ignores the letter case of names, and so do the cursors' look-ups;
// the spellings here are those of the files as they were first made ("Name" in members).
#include <QList>
#include <QString>
#include <QStringList>

namespace vandrel::data {

enum class FieldType
{
    Text,
    Memo,
    Boolean,
    DateTime
};

struct FieldDef
{
    QString name;
    FieldType type = FieldType::Text;
    int length = 0; // maximum length in characters for Text; 0 = unlimited
    bool required = false;
    QString caption;       // what an error message calls the field; the name when empty
    bool callsign = false; // holds a call sign: stored only when callsignRefusal() allows it
};

// Lengths count characters, not UTF-16 units: a letter outside the basic plane is one.
qsizetype characterCount(const QString& text);
// True when text is longer than the field allows (only Text fields have a length).
bool exceedsLength(const FieldDef& def, const QString& text);
// Text cut to at most length characters (trailing blanks dropped) when it runs longer; text
// that fits is returned as it is. A length of 0 keeps everything.
QString fitToLength(const QString& text, int length);

// The position of the field of that name among fields, letter case ignored (as SQLite ignores
// it); -1 when there is none.
int fieldIndex(const QList<FieldDef>& fields, const QString& name);
// The same for a field that must be there: throws Error naming the table when it is not.
int requireFieldIndex(const QList<FieldDef>& fields, const QString& table, const QString& name);

namespace field {

namespace members {
inline const QString table = QStringLiteral("members");
inline const QString callsign = QStringLiteral("callsign");
inline const QString name = QStringLiteral("Name");
inline const QString location = QStringLiteral("location");
inline const QString current = QStringLiteral("current");
inline const QString phone = QStringLiteral("phone");
inline const QString handle = QStringLiteral("handle");
inline const QString modified = QStringLiteral("mod");
inline const QString arrl = QStringLiteral("arrl");
} // namespace members

namespace nets {
inline const QString table = QStringLiteral("nets");
inline const QString name = QStringLiteral("name");
inline const QString schedule = QStringLiteral("Sced");
inline const QString purpose = QStringLiteral("purp");
inline const QString script = QStringLiteral("script");
inline const QString controller = QStringLiteral("controller");
inline const QString service = QStringLiteral("servtyp"); // "GMRS" or "HAM"
// Who is a regular of the net: heard in at least regpct percent of its last regsess sessions
// (numbers as text; empty for the defaults, 8 and 50).
inline const QString regularSessions = QStringLiteral("regsess");
inline const QString regularPercent = QStringLiteral("regpct");
} // namespace nets

namespace sessions {
inline const QString table = QStringLiteral("sessions");
inline const QString id = QStringLiteral("session"); // unique only within its date
inline const QString date = QStringLiteral("date");
inline const QString startTime = QStringLiteral("stime");
inline const QString endTime = QStringLiteral("etime");
inline const QString control = QStringLiteral("control");
inline const QString netName = QStringLiteral("netname");
inline const QString created = QStringLiteral("mod");
inline const QString service = QStringLiteral("servtyp");
// When the row was last stored (made or edited); empty in rows not stored since it came in.
inline const QString changed = QStringLiteral("changed");
// Whose turn it is: the check-in's call sign and arrival time; empty before the turn begins.
inline const QString turnCallsign = QStringLiteral("turncall");
inline const QString turnArrived = QStringLiteral("turnseq");
} // namespace sessions

namespace checkins {
inline const QString table = QStringLiteral("checkin");
inline const QString callsign = QStringLiteral("callsign");
inline const QString name = QStringLiteral("name");
inline const QString location = QStringLiteral("location");
inline const QString date = QStringLiteral("date"); // with session, links to sessions
inline const QString member = QStringLiteral("member");
inline const QString session = QStringLiteral("session"); // the session's id
inline const QString checkOnly = QStringLiteral("chkonly");
inline const QString traffic = QStringLiteral("traffic");
inline const QString checkedIn = QStringLiteral("seq"); // the time of the check-in
// When the row was last stored (made or edited); empty in rows not stored since it came in.
inline const QString changed = QStringLiteral("changed");
// Net control's console: the station's status by name (empty: In), when it went Out, the times
// of its returns (stored stamps joined by ", "), the call that relayed it, remarks, and its
// traffic's precedence by name (empty: Routine), destination and handled mark.
inline const QString status = QStringLiteral("status");
inline const QString left = QStringLiteral("lefttime");
inline const QString rechecks = QStringLiteral("rechecks");
inline const QString relayedBy = QStringLiteral("relayby");
inline const QString remarks = QStringLiteral("remarks");
inline const QString precedence = QStringLiteral("preced");
inline const QString destination = QStringLiteral("trafficto");
inline const QString handled = QStringLiteral("handled");
} // namespace checkins

// The licence tables (GEN for GMRS, HEN for amateur) share one layout.
namespace licences {
inline const QString gmrsTable = QStringLiteral("GEN");
inline const QString hamTable = QStringLiteral("HEN");
inline const QString callsign = QStringLiteral("callsign");
inline const QString name = QStringLiteral("name");
inline const QString phone = QStringLiteral("phone");
inline const QString address = QStringLiteral("address");
inline const QString city = QStringLiteral("city");
inline const QString state = QStringLiteral("state");
inline const QString frn = QStringLiteral("frn");
inline const QString status = QStringLiteral("status"); // "A" active, "E" expired, ...
inline const QString code = QStringLiteral("code");     // the radio service ("HA", "ZA")
inline const QString issued = QStringLiteral("issued"); // dates as mm/dd/yyyy
inline const QString expires = QStringLiteral("expires");
inline const QString cancelled = QStringLiteral("cancelled");
inline const QString operatorClass = QStringLiteral("opclass"); // "T", "G", "E"... (amateur)
inline const QString previousCallsign = QStringLiteral("prevcall");
} // namespace licences

} // namespace field

// The fields the cursors of net.db open with, in the tables' column order.
QList<FieldDef> memberFields();
QList<FieldDef> netFields();
QList<FieldDef> sessionFields();
QList<FieldDef> checkinFields();
// The 30 columns of a licence table in the order the import writes them.
const QStringList& licenceColumns();

} // namespace vandrel::data
