#include "core/data/records.h"

#include "core/data/fields.h"
#include "core/data/sqlite.h"
#include "core/text/callsign.h"

namespace vandrel::data {

namespace {

bool isNull(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

QString text(const StoredRow& row, int i)
{
    return i < row.values.size() && !isNull(row.values[i]) ? row.values[i].toString() : QString();
}

bool flag(const StoredRow& row, int i)
{
    return i < row.values.size() && !isNull(row.values[i]) && row.values[i].toBool();
}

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
    return dt.isValid() ? QVariant(dt) : QVariant();
}

// A text never set is stored as null, an empty one as empty text: a row read and stored again
// keeps what it had.
QVariant textValue(const QString& s)
{
    return s.isNull() ? QVariant() : QVariant(s);
}

} // namespace

QVariantList valuesOf(const Person& p)
{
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
            textValue(n.service)};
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
            stampValue(s.changed)};
}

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
            stampValue(c.changed)};
}

Person personFrom(const StoredRow& row)
{
    return {row.rowid,    text(row, 0), text(row, 1),  text(row, 2), flag(row, 3),
            text(row, 4), text(row, 5), stamp(row, 6), flag(row, 7)};
}

Net netFrom(const StoredRow& row)
{
    return {row.rowid,    text(row, 0), text(row, 1), text(row, 2),
            text(row, 3), text(row, 4), text(row, 5)};
}

Session sessionFrom(const StoredRow& row)
{
    return {row.rowid,    text(row, 0), text(row, 1),  text(row, 2), text(row, 3),
            text(row, 4), text(row, 5), stamp(row, 6), text(row, 7), stamp(row, 8)};
}

Checkin checkinFrom(const StoredRow& row)
{
    return {row.rowid,    text(row, 0), text(row, 1), text(row, 2),  text(row, 3), flag(row, 4),
            text(row, 5), flag(row, 6), flag(row, 7), stamp(row, 8), stamp(row, 9)};
}

QString rowProblem(const QList<FieldDef>& fields, const QVariantList& values)
{
    for (qsizetype i = 0; i < fields.size() && i < values.size(); ++i) {
        const FieldDef& def = fields[i];
        const QVariant& v = values[i];
        const QString label = def.caption.isEmpty() ? def.name : def.caption;
        const bool isText = def.type == FieldType::Text || def.type == FieldType::Memo;
        // A blank call sign is as missing as no call sign at all.
        if (def.required && (isNull(v) || (isText && v.toString().isEmpty())))
            return QStringLiteral("Field '") + label + QStringLiteral("' must have a value");
        if (isText && !isNull(v) && exceedsLength(def, v.toString()))
            return label + QStringLiteral(" is longer than ") + QString::number(def.length) +
                   QStringLiteral(" characters");
    }
    return {};
}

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
