/*
 * Turns the typed records into value lists for a row store and back, and checks such lists for
 * what a store must refuse. Each valuesOf() and its matching reader share nothing but the position
 * of a value, so the two must change together with the table's field list. On the way out, unset
 * stamps and several defaults become null; on the way in, a null or a value the row does not have
 * becomes the default again. The rowid is not among the values: the readers take it from the
 * StoredRow itself.
 */
#include "core/data/records.h"

#include "core/data/fields.h"
#include "core/data/sqlite.h"
#include "core/text/callsign.h"

#include <QStringList>

namespace vandrel::data {

namespace {

bool isNull(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

// A position past the end of the row reads like a null, so a row with fewer columns still loads.
// Both give a null QString, which textValue() turns back into a null when the record is stored
// again.
QString text(const StoredRow& row, int i)
{
    return i < row.values.size() && !isNull(row.values[i]) ? row.values[i].toString() : QString();
}

bool flag(const StoredRow& row, int i)
{
    return i < row.values.size() && !isNull(row.values[i]) && row.values[i].toBool();
}

// Accepts a stamp either as a QDateTime or as text, since stores differ in what they hand over. A
// null or missing value gives an invalid QDateTime.
QDateTime stamp(const StoredRow& row, int i)
{
    if (i >= row.values.size() || isNull(row.values[i]))
        return {};
    const QVariant& v = row.values[i];
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime();
    return dateTimeFromText(v.toString());
}

QVariant stampValue(const QDateTime& dt)
{
    // A QVariant holding an invalid QDateTime is not itself null in Qt 6, so the null is made
    // here.
    return dt.isValid() ? QVariant(dt) : QVariant();
}

// The times of a list joined in the stored form; null for none.
QVariant stampsValue(const QList<QDateTime>& times)
{
    QStringList texts;
    // Invalid times are left out, so a list with nothing but invalid ones is stored as null, like
    // an empty list.
    for (const QDateTime& dt : times)
        if (dt.isValid())
            texts << dateTimeToText(dt);
    return texts.isEmpty() ? QVariant() : QVariant(texts.join(QStringLiteral(", ")));
}

// The reverse of stampsValue(): splits at the commas and trims the space after each, keeping the
// order. A part that is no time is dropped without losing the others.
QList<QDateTime> stamps(const StoredRow& row, int i)
{
    QList<QDateTime> times;
    for (const QString& part : text(row, i).split(u',', Qt::SkipEmptyParts))
        if (const QDateTime dt = dateTimeFromText(part.trimmed()); dt.isValid())
            times << dt;
    return times;
}

// A setting stored as a number's text, null when it is the default; a text that is no number
// in range reads as the default.
QVariant numberValue(int value, int byDefault)
{
    // A row left at the default holds no number, so it follows the constant if that is ever
    // changed. With a default of 8, the value 8 is stored as null and 12 as "12".
    return value == byDefault ? QVariant() : QVariant(QString::number(value));
}

// Both bounds are included. For a percentage with the range 1 to 100 and the default 50, "100"
// gives 100, while "0", "101", "abc" and a null all give 50.
int number(const StoredRow& row, int i, int byDefault, int lowest, int highest)
{
    bool ok = false;
    const int value = text(row, i).trimmed().toInt(&ok);
    return ok && value >= lowest && value <= highest ? value : byDefault;
}

// A text never set is stored as null, an empty one as empty text: a row read and stored again
// keeps what it had.
QVariant textValue(const QString& s)
{
    // In Qt 6 a QVariant made from a null QString does not count as null, so the two cases are
    // told apart by hand.
    return s.isNull() ? QVariant() : QVariant(s);
}

} // namespace

namespace {

// One table for both directions, in the order of the enumerations.
const QStringList& statusNames()
{
    // The position is the enumeration's value: Out is 2 and finds "Out". These texts are also what
    // the tables hold, so after a name is changed here, rows with the old one read as In.
    static const QStringList names{QStringLiteral("In"), QStringLiteral("Short time"),
                                   QStringLiteral("Out"), QStringLiteral("Recheck"),
                                   QStringLiteral("Relay")};
    return names;
}

const QStringList& precedenceNames()
{
    // Bound to Precedence by position in the same way; a new level needs its name at the same
    // place in both.
    static const QStringList names{QStringLiteral("Routine"), QStringLiteral("Welfare"),
                                   QStringLiteral("Priority"), QStringLiteral("Emergency")};
    return names;
}

// Ignores case and surrounding spaces, so " short TIME " finds position 1 among the statuses. An
// empty text matches nothing and gives -1.
qsizetype nameIndex(const QStringList& names, const QString& name)
{
    const QString wanted = name.trimmed();
    for (qsizetype i = 0; i < names.size(); ++i)
        if (names[i].compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace

QString statusName(StationStatus status)
{
    // value() returns an empty text for a number outside the list, where at() would assert.
    return statusNames().value(static_cast<qsizetype>(status));
}

std::optional<StationStatus> statusFromName(const QString& name)
{
    const qsizetype i = nameIndex(statusNames(), name);
    return i < 0 ? std::nullopt : std::optional(static_cast<StationStatus>(i));
}

QString precedenceName(Precedence precedence)
{
    return precedenceNames().value(static_cast<qsizetype>(precedence));
}

std::optional<Precedence> precedenceFromName(const QString& name)
{
    const qsizetype i = nameIndex(precedenceNames(), name);
    return i < 0 ? std::nullopt : std::optional(static_cast<Precedence>(i));
}

QVariantList valuesOf(const Person& p)
{
    // The call sign goes in without textValue(), so an unset one arrives as empty text, which
    // rowProblem() treats as missing if the field is required.
    return {p.callsign,         textValue(p.name),   textValue(p.location),  p.current,
            textValue(p.phone), textValue(p.handle), stampValue(p.modified), p.arrl};
}

QVariantList valuesOf(const Net& n)
{
    return {n.name,
            n.schedule,
            n.purpose,
            textValue(n.script),
            textValue(n.controller),
            textValue(n.service),
            numberValue(n.regularSessions, Net::DefaultRegularSessions),
            numberValue(n.regularPercent, Net::DefaultRegularPercent)};
}

QVariantList valuesOf(const Session& s)
{
    return {s.id,
            textValue(s.date),
            textValue(s.startTime),
            textValue(s.endTime),
            textValue(s.control),
            textValue(s.netName),
            stampValue(s.modified),
            textValue(s.service),
            stampValue(s.changed),
            textValue(s.turnCallsign),
            stampValue(s.turnArrived)};
}

// The status In and the precedence Routine are stored as null. checkinFrom() reads that null as an
// empty text, finds no name for it and falls back to the same default.
QVariantList valuesOf(const Checkin& c)
{
    return {c.callsign,
            textValue(c.name),
            textValue(c.location),
            c.date,
            c.member,
            c.session,
            c.checkOnly,
            c.traffic,
            stampValue(c.arrived),
            stampValue(c.changed),
            c.status == StationStatus::In ? QVariant() : QVariant(statusName(c.status)),
            stampValue(c.left),
            stampsValue(c.rechecks),
            textValue(c.relayedBy),
            textValue(c.remarks),
            c.precedence == Precedence::Routine ? QVariant()
                                                : QVariant(precedenceName(c.precedence)),
            textValue(c.destination),
            c.handled};
}

// The braces fill Person in the order its members are declared, so moving a member in the struct
// would put values in the wrong place, without an error where the types agree.
Person personFrom(const StoredRow& row)
{
    return {row.rowid,    text(row, 0), text(row, 1),  text(row, 2), flag(row, 3),
            text(row, 4), text(row, 5), stamp(row, 6), flag(row, 7)};
}

Net netFrom(const StoredRow& row)
{
    Net n;
    n.rowid = row.rowid;
    n.name = text(row, 0);
    n.schedule = text(row, 1);
    n.purpose = text(row, 2);
    n.script = text(row, 3);
    n.controller = text(row, 4);
    n.service = text(row, 5);
    // The range is checked on reading only; valuesOf() writes whatever number the record holds.
    n.regularSessions = number(row, 6, Net::DefaultRegularSessions, 1, 99);
    n.regularPercent = number(row, 7, Net::DefaultRegularPercent, 1, 100);
    return n;
}

// The positions are those of valuesOf(const Session&). The later fields, such as the turn at 9 and
// 10, stay unset when the row ends before them.
Session sessionFrom(const StoredRow& row)
{
    Session s;
    s.rowid = row.rowid;
    s.id = text(row, 0);
    s.date = text(row, 1);
    s.startTime = text(row, 2);
    s.endTime = text(row, 3);
    s.control = text(row, 4);
    s.netName = text(row, 5);
    s.modified = stamp(row, 6);
    s.service = text(row, 7);
    s.changed = stamp(row, 8);
    s.turnCallsign = text(row, 9);
    s.turnArrived = stamp(row, 10);
    return s;
}

// The session's date (3) and identifier (5) are separate values; together they form the key that
// sessionKey() returns.
Checkin checkinFrom(const StoredRow& row)
{
    Checkin c;
    c.rowid = row.rowid;
    c.callsign = text(row, 0);
    c.name = text(row, 1);
    c.location = text(row, 2);
    c.date = text(row, 3);
    c.member = flag(row, 4);
    c.session = text(row, 5);
    c.checkOnly = flag(row, 6);
    c.traffic = flag(row, 7);
    c.arrived = stamp(row, 8);
    c.changed = stamp(row, 9);
    // A status or precedence of a newer version is read as the default.
    c.status = statusFromName(text(row, 10)).value_or(StationStatus::In);
    c.left = stamp(row, 11);
    // Comes back in the stored order, which is what keeps the returns oldest first.
    c.rechecks = stamps(row, 12);
    c.relayedBy = text(row, 13);
    c.remarks = text(row, 14);
    // An unknown or missing name gives Routine, so storing the record again replaces an unknown
    // name with null.
    c.precedence = precedenceFromName(text(row, 15)).value_or(Precedence::Routine);
    c.destination = text(row, 16);
    c.handled = flag(row, 17);
    return c;
}

// Reports the first problem only, in field order. The lists are matched by position, so values
// must come in the order of fields, as valuesOf() gives them.
QString rowProblem(const QList<FieldDef>& fields, const QVariantList& values)
{
    for (qsizetype i = 0; i < fields.size() && i < values.size(); ++i) {
        const FieldDef& def = fields[i];
        const QVariant& v = values[i];
        // The message names the field by its caption, or by its column name when it has none.
        const QString label = def.caption.isEmpty() ? def.name : def.caption;
        const bool isText = def.type == FieldType::Text || def.type == FieldType::Memo;
        // A blank call sign is as missing as no call sign at all.
        if (def.required && (isNull(v) || (isText && v.toString().isEmpty())))
            return QStringLiteral("Field '") + label + QStringLiteral("' must have a value");
        // Length applies to texts only, and a null in an optional field passes.
        if (isText && !isNull(v) && exceedsLength(def, v.toString()))
            return label + QStringLiteral(" is longer than ") + QString::number(def.length) +
                   QStringLiteral(" characters");
    }
    return {};
}

// Looks only at fields marked as call signs and returns the first refusal, worded by
// callsignRefusal(). A null is passed to it as an empty text.
QString callsignProblem(const QList<FieldDef>& fields, const QVariantList& values)
{
    for (qsizetype i = 0; i < fields.size() && i < values.size(); ++i) {
        if (!fields[i].callsign)
            continue;
        if (QString why = callsignRefusal(values[i].toString()); !why.isEmpty())
            return why;
    }
    return {};
}

} // namespace vandrel::data
