/*
 * Builds the field lists that describe the net tables, names the columns of the licence tables,
 * and holds the helpers that look up a field and measure text against its limit. The small
 * builders in the unnamed namespace fill one FieldDef each, and the list functions put these
 * together afresh on every call. Lengths are compared in two steps: the cheap UTF-16 size first,
 * and the characters only when that size is over the limit.
 */
#include "core/data/fields.h"

#include "core/app/errors.h"

namespace vandrel::data {

// Counts every unit but the low half of a surrogate pair, so a pair counts once, by its high half:
// "AB" and an emoji have size 4 but count as 3.
qsizetype characterCount(const QString& text)
{
    qsizetype chars = 0;
    for (const QChar c : text)
        if (!c.isLowSurrogate())
            ++chars;
    return chars;
}

// A linear scan in which the first match wins. "name" finds the members field spelled "Name".
int fieldIndex(const QList<FieldDef>& fields, const QString& name)
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Turns the -1 of fieldIndex() into an exception, so the result can be used as an index without a
// check.
int requireFieldIndex(const QList<FieldDef>& fields, const QString& table, const QString& name)
{
    const int i = fieldIndex(fields, name);
    if (i < 0)
        throw Error(table + QStringLiteral(": Field '") + name + QStringLiteral("' not found"));
    return i;
}

// A limit of 0 and the types other than Text never exceed. With a limit of 3, "AB" and an emoji
// pass: size 4 calls for the count, which gives 3.
bool exceedsLength(const FieldDef& def, const QString& text)
{
    // The UTF-16 size is never below the character count: most texts need no count.
    return def.type == FieldType::Text && def.length > 0 && text.size() > def.length &&
           characterCount(text) > def.length;
}

QString fitToLength(const QString& text, int length)
{
    // A size within the limit means the character count is too, so the walk below is needed only
    // for longer text.
    if (length <= 0 || text.size() <= length)
        return text;
    // end moves by whole characters, two units for a pair, so the cut never splits one. A high
    // surrogate in last place moves it by one, which keeps end within the text.
    qsizetype end = 0;
    for (int chars = 0; end < text.size() && chars < length; ++chars)
        end += text[end].isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
    // Text that was long only in units is walked to its end and returned untouched. Trimming comes
    // after the cut, so the result can be shorter than length.
    return end < text.size() ? text.left(end).trimmed() : text;
}

namespace {

// The caption is read as Latin-1, so a UTF-8 literal with accented letters would come out garbled.
FieldDef text(const QString& name, int length, const char* caption, bool required = false)
{
    return {name, FieldType::Text, length, required, QString::fromLatin1(caption)};
}

// The call sign of a person or a check-in: required, and of the one form call signs have.
FieldDef call(const QString& name)
{
    // Call signs that may be empty, such as the relaying station's, use text() with the same 15
    // instead, and so carry neither the required mark nor the callsign mark.
    FieldDef def = text(name, 15, "Callsign", true);
    def.callsign = true;
    return def;
}

FieldDef flag(const QString& name, const char* caption)
{
    return {name, FieldType::Boolean, 0, false, QString::fromLatin1(caption)};
}

FieldDef stamp(const QString& name, const char* caption, bool required = false)
{
    return {name, FieldType::DateTime, 0, required, QString::fromLatin1(caption)};
}

} // namespace

QList<FieldDef> memberFields()
{
    namespace f = field::members;
    return {call(f::callsign),
            text(f::name, 50, "Name"),
            text(f::location, 50, "Location"),
            flag(f::current, "Current"),
            text(f::phone, 12, "Phone"),
            text(f::handle, 50, "Handle"),
            stamp(f::modified, "Modified"),
            flag(f::arrl, "ARRL")};
}

QList<FieldDef> netFields()
{
    namespace f = field::nets;
    // The script is a Memo, so exceedsLength() never refuses it, whatever its size.
    return {text(f::name, 100, "Net name", true),
            text(f::schedule, 255, "Schedule", true),
            text(f::purpose, 1000, "Purpose", true),
            {f::script, FieldType::Memo, 0, false, QStringLiteral("Script")},
            text(f::controller, 60, "Net control"),
            text(f::service, 5, "Service type"),
            text(f::regularSessions, 3, "Regulars' sessions"),
            text(f::regularPercent, 3, "Regulars' share")};
}

QList<FieldDef> sessionFields()
{
    namespace f = field::sessions;
    return {text(f::id, 20, "Session ID", true),
            text(f::date, 10, "Date"),
            text(f::startTime, 8, "Start time"),
            text(f::endTime, 8, "End time"),
            text(f::control, 50, "Net Control"),
            text(f::netName, 100, "Net Name"),
            stamp(f::created, "Created"),
            text(f::service, 5, "Type"),
            stamp(f::changed, "Changed"),
            text(f::turnCallsign, 15, "Turn"),
            stamp(f::turnArrived, "Turn's check-in time")};
}

QList<FieldDef> checkinFields()
{
    namespace f = field::checkins;
    // Session and date have the same lengths here as in sessionFields(), since the two together
    // link a check-in to its session; change them in both places.
    return {call(f::callsign),
            text(f::name, 50, "Name"),
            text(f::location, 50, "Location"),
            text(f::date, 10, "Date", true),
            flag(f::member, "Member"),
            text(f::session, 20, "Session ID", true),
            flag(f::checkOnly, "Chk Only"),
            flag(f::traffic, "Traffic"),
            stamp(f::checkedIn, "Check-in time", true),
            stamp(f::changed, "Changed"),
            text(f::status, 10, "Status"),
            stamp(f::left, "Out at"),
            {f::rechecks, FieldType::Memo, 0, false, QStringLiteral("Rechecks")},
            text(f::relayedBy, 15, "Relayed by"),
            text(f::remarks, 255, "Remarks"),
            text(f::precedence, 10, "Precedence"),
            text(f::destination, 50, "Destination"),
            flag(f::handled, "Handled")};
}

const QStringList& licenceColumns()
{
    namespace f = field::licences;
    // Built once, at the first call, and then shared by reference. LicenceTable::locate() joins
    // these names into its SELECT and reads the results back by the same positions, so each must
    // be a real column that can stand in SQL unquoted.
    static const QStringList names{QStringLiteral("dbtype"),
                                   QStringLiteral("sysid"),
                                   QStringLiteral("uls"),
                                   QStringLiteral("ebf"),
                                   f::callsign,
                                   QStringLiteral("entity_type"),
                                   QStringLiteral("licenseid"),
                                   f::name,
                                   QStringLiteral("first"),
                                   QStringLiteral("mi"),
                                   QStringLiteral("last"),
                                   QStringLiteral("suffix"),
                                   f::phone,
                                   QStringLiteral("fax"),
                                   QStringLiteral("email"),
                                   f::address,
                                   f::city,
                                   f::state,
                                   QStringLiteral("zip"),
                                   QStringLiteral("po"),
                                   QStringLiteral("attn"),
                                   QStringLiteral("sgin"),
                                   f::frn,
                                   f::status,
                                   f::code,
                                   f::issued,
                                   f::expires,
                                   f::cancelled,
                                   f::operatorClass,
                                   f::previousCallsign};
    return names;
}

} // namespace vandrel::data
