/*
 * Shows one session's check-ins as a table in order of arrival and keeps it in step with the
 * store. show loads the rows, and from then on take applies each change the store announces. Edits
 * go the other way: setData sends them to the store and leaves the rows alone, so the table
 * changes only when the announcement comes back. Finding the place of a row depends on the rows
 * staying sorted by arrival time.
 */
#include "core/data/checkinmodel.h"

#include "core/app/errors.h"

#include <algorithm>

namespace vandrel::data {

namespace {

bool isFlag(int column)
{
    return column == CheckinModel::CheckOnly || column == CheckinModel::Traffic ||
           column == CheckinModel::Member;
}

bool flagOf(const Checkin& c, int column)
{
    switch (column) {
    case CheckinModel::CheckOnly:
        return c.checkOnly;
    case CheckinModel::Traffic:
        return c.traffic;
    default:
        // Stands for Member; callers check isFlag first, so no other column arrives here.
        return c.member;
    }
}

QString titleOf(int column)
{
    switch (column) {
    case CheckinModel::Callsign:
        return QStringLiteral("Callsign");
    case CheckinModel::Name:
        return QStringLiteral("Name");
    case CheckinModel::Location:
        return QStringLiteral("Location");
    case CheckinModel::CheckOnly:
        return QStringLiteral("Chk Only");
    case CheckinModel::Traffic:
        return QStringLiteral("Traffic");
    case CheckinModel::Member:
        return QStringLiteral("Member");
    case CheckinModel::Arrived:
        return QStringLiteral("Arrived");
    // Gives an empty title to a column without a name here; a new column needs its case added.
    default:
        return {};
    }
}

} // namespace

CheckinModel::CheckinModel(NetStore& store, QObject* parent) : RecordRows(parent), m_store(store)
{
    connect(&m_store, &NetStore::rowChanged, this, &CheckinModel::take);
}

QString CheckinModel::show(const SessionKey& session)
{
    // Everything that replaces the rows has to happen between the begin and end of the reset, or
    // attached views would hold indexes to rows that are gone.
    beginResetModel();
    m_shown = session;
    // Cleared before loading, so that a failed load leaves an empty table and not the previous
    // session's rows.
    m_rows.clear();
    QString failure;
    if (session.isValid()) {
        try {
            m_rows = m_store.checkins(session);
        } catch (const Error& e) {
            // The error is kept as text instead of leaving the function, so the reset is still
            // ended and the caller can show the message.
            failure = e.text();
        }
    }
    endResetModel();
    return failure;
}

int CheckinModel::rowOf(RowId rowid) const
{
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].rowid == rowid)
            return int(i);
    }
    return -1;
}

int CheckinModel::placeFor(const QDateTime& arrived) const
{
    // Finds the first row that arrived later, so a check-in with the same time as others goes
    // after them. The binary search needs the rows sorted by arrival.
    const auto at =
        std::upper_bound(m_rows.cbegin(), m_rows.cend(), arrived,
                         [](const QDateTime& t, const Checkin& c) { return t < c.arrived; });
    return int(at - m_rows.cbegin());
}

void CheckinModel::take(const RowChange& change)
{
    // The store announces changes to other kinds of records through the same signal; those are
    // ignored.
    const auto* c = std::get_if<Checkin>(&change.row);
    if (!c)
        return;
    // A check-in gone elsewhere may be told by its key alone.
    const bool keyOnly = change.kind == RowChange::Kind::Removed && c->session.isEmpty();
    // A removal known by its key alone can't be compared with the shown session. It goes on to the
    // search by row id, which finds nothing when the row isn't in this table.
    if (!keyOnly && c->sessionKey() != m_shown)
        return;
    // When the change names a former row id, the row still stands here under that one, so the
    // search uses it before the new id replaces it.
    const int row = rowOf(change.was != 0 ? change.was : c->rowid);
    switch (change.kind) {
    case RowChange::Kind::Added:
    case RowChange::Kind::Updated:
        // What counts is whether the row is here, not whether the change says Added or Updated: a
        // known row announced as added isn't doubled, and an unknown one announced as updated
        // still appears.
        if (row < 0) {
            insertRecord(placeFor(c->arrived), *c);
        } else if (m_rows[row].arrived == c->arrived) {
            replaceRecord(row, row, *c);
        } else {
            // A new arrival time (a check-in sent late from an outbox) moves the row to its
            // place; the place is counted among the other rows.
            int to = placeFor(c->arrived);
            // The row itself was counted if it stands before the new place. With arrivals 10, 20
            // and 30, changing the first to 25 gives place 2, which becomes 1 once the row is
            // taken out. Changing the last to 15 gives place 1, which needs no correction.
            if (to > row)
                --to;
            replaceRecord(row, to, *c);
        }
        break;
    case RowChange::Kind::Removed:
        if (row >= 0)
            removeRecord(row);
        break;
    }
}

int CheckinModel::columnCount(const QModelIndex& parent) const
{
    // A table's cells have no children, so a valid parent has no columns.
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CheckinModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Checkin& c = m_rows.at(index.row());
    const int column = index.column();
    if (isFlag(column)) {
        const bool on = flagOf(c, column);
        if (role == Qt::CheckStateRole)
            return on ? Qt::Checked : Qt::Unchecked;
        // A tick has no text: a screen reader says what the flag is and whether it is set.
        if (role == Qt::AccessibleTextRole)
            return QString(titleOf(column) +
                           (on ? QStringLiteral(", checked") : QStringLiteral(", not checked")));
        // Other roles get nothing, so that no text stands beside the tick.
        return {};
    }
    // Both roles give the same text, so an editor opens with what the cell shows.
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (column) {
    case Callsign:
        return c.callsign;
    case Name:
        return c.name;
    case Location:
        return c.location;
    case Arrived:
        return c.arrived.toString(QStringLiteral("h:mm:ss AP"));
    default:
        return {};
    }
}

QVariant CheckinModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers and other roles are left to Qt's defaults.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return titleOf(section);
}

Qt::ItemFlags CheckinModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Ticks are checkable and only Name and Location can be typed into. setData accepts the same
    // columns, so the two must be changed together.
    if (isFlag(index.column()))
        f |= Qt::ItemIsUserCheckable;
    else if (index.column() == Name || index.column() == Location)
        f |= Qt::ItemIsEditable;
    return f;
}

bool CheckinModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    const int column = index.column();
    // Only the one field that belongs to the edited column is set in the edit.
    CheckinEdit edit;
    if (isFlag(column) && role == Qt::CheckStateRole) {
        // Anything but a full tick, a partial one included, counts as off.
        const bool on = value.toInt() == Qt::Checked;
        (column == CheckOnly ? edit.checkOnly
         : column == Traffic ? edit.traffic
                             : edit.member) = on;
    } else if (role == Qt::EditRole && column == Name) {
        edit.name = value.toString();
    } else if (role == Qt::EditRole && column == Location) {
        edit.location = value.toString();
    } else {
        return false;
    }
    // The row changes when the store announces what it stored, not before.
    const Outcome o =
        m_store.editCheckin(m_rows.at(index.row()).rowid, edit, m_rows.at(index.row()));
    // These two outcomes are reported through the signal, since a false return carries no reason.
    // Any other outcome counts as accepted.
    if (o.status == Outcome::Status::Refused || o.status == Outcome::Status::Failed) {
        Q_EMIT commandRefused(o.message);
        return false;
    }
    return true;
}

} // namespace vandrel::data
