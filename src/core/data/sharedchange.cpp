/*
 * Turns the text of a change notification into a typed record change, in two steps.
 * parseSharedChange() checks the table, operation and identifier but keeps the row as JSON;
 * rowChangeOf() later picks the field list and record builder for the table and has rowFor()
 * convert the columns. Input that does not fit gives an empty optional at either step.
 */
#include "core/data/sharedchange.h"

#include "core/data/pgsql.h"
#include "core/data/records.h"

#include <QJsonDocument>
#include <QJsonValue>

namespace vandrel::data {

namespace {

// A JSON null becomes an invalid QVariant whatever the field's type, so an empty column stays
// distinct from false or an empty text.
QVariant valueOf(const FieldDef& def, const QJsonValue& v)
{
    if (v.isNull() || v.isUndefined())
        return {};
    switch (def.type) {
    case FieldType::Boolean:
        return v.toBool();
    case FieldType::DateTime:
        // As a read of the column gives it.
        return timestampFromText(v.toString());
    case FieldType::Text:
    case FieldType::Memo:
        break;
    }
    // A text column whose JSON value is not a string keeps its own type: a number stays a number
    // in the variant.
    return v.isString() ? QVariant(v.toString()) : v.toVariant();
}

} // namespace

std::optional<StoredRow> SharedChange::rowFor(const QList<FieldDef>& fields) const
{
    if (row.isEmpty())
        return std::nullopt;
    StoredRow stored;
    stored.rowid = rowid;
    stored.values.reserve(fields.size());
    for (const FieldDef& def : fields) {
        // JSON keys are matched by exact case, so the field's name is lowered first: a field named
        // "CallSign" is looked up as "callsign".
        const auto it = row.constFind(def.name.toLower());
        // A column that is absent fails the whole row, while one present as null passes; otherwise
        // a missing column would be taken for an emptied one.
        if (it == row.constEnd())
            return std::nullopt;
        stored.values << valueOf(def, *it);
    }
    return stored;
}

std::optional<SharedChange> parseSharedChange(const QString& payload)
{
    // Text that is not valid JSON gives a null document, which the isObject() test turns away too.
    const QJsonDocument doc = QJsonDocument::fromJson(payload.toUtf8());
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    SharedChange change;
    change.table = o.value(QStringLiteral("table")).toString();
    const QString op = o.value(QStringLiteral("op")).toString();
    if (op == u"insert")
        change.op = SharedChange::Op::Insert;
    else if (op == u"update")
        change.op = SharedChange::Op::Update;
    else if (op == u"delete")
        change.op = SharedChange::Op::Delete;
    else
        return std::nullopt;
    const QJsonValue rowid = o.value(QStringLiteral("rowid"));
    // Gives 0 when the identifier is missing or is not a whole number, so the check below refuses
    // "42" in quotes as well as a negative one.
    change.rowid = rowid.toInteger();
    if (change.table.isEmpty() || change.rowid <= 0)
        return std::nullopt;
    // A missing row becomes an empty object and the change is still accepted; carriesRow() then
    // tells the caller.
    change.row = o.value(QStringLiteral("row")).toObject();
    return change;
}

std::optional<RowChange> rowChangeOf(const SharedChange& change)
{
    const RowChange::Kind kind = change.op == SharedChange::Op::Insert   ? RowChange::Kind::Added
                                 : change.op == SharedChange::Op::Update ? RowChange::Kind::Updated
                                                                         : RowChange::Kind::Removed;
    // Shared by the four tables: converts the row with the table's fields, then builds its record
    // with the given function. A delete needs the row as well, so without one it yields nothing,
    // like the other operations.
    const auto of = [&](const QList<FieldDef>& fields, auto from) -> std::optional<RowChange> {
        const std::optional<StoredRow> row = change.rowFor(fields);
        if (!row)
            return std::nullopt;
        return RowChange{kind, from(*row)};
    };
    if (change.table == field::members::table)
        return of(memberFields(), personFrom);
    if (change.table == field::nets::table)
        return of(netFields(), netFrom);
    if (change.table == field::sessions::table)
        return of(sessionFields(), sessionFrom);
    if (change.table == field::checkins::table)
        return of(checkinFields(), checkinFrom);
    return std::nullopt;
}

} // namespace vandrel::data
