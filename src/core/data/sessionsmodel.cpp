/*
 * Holds the sessions in memory in one sorted list and serves them to views as a flat table. load()
 * fills and sorts the list; after that the store's rowChanged signal drives take(), which finds
 * the affected row by identifier, has placeFor() search its place and passes both to the record
 * helpers inherited from RecordRows. The full sort and the binary search share
 * sessionListedBefore(), so a change to that order has to suit both.
 */
#include "core/data/sessionsmodel.h"

#include "core/app/errors.h"

#include <algorithm>

namespace vandrel::data {

namespace {

QString titleOf(int column)
{
    switch (column) {
    case SessionsModel::Date:
        return QStringLiteral("Date");
    case SessionsModel::NetName:
        return QStringLiteral("Net name");
    case SessionsModel::Control:
        return QStringLiteral("Net control");
    case SessionsModel::Service:
        return QStringLiteral("Type");
    case SessionsModel::Start:
        return QStringLiteral("Start");
    case SessionsModel::End:
        return QStringLiteral("End");
    default:
        return {};
    }
}

} // namespace

// Equal stamps fall back to the identifier, so two different rows never tie: with the same stamp,
// row 7 comes before row 9.
bool sessionListedBefore(const Session& a, const Session& b)
{
    // An invalid stamp (never set) is older than any.
    if (a.modified != b.modified)
        return a.modified > b.modified;
    return a.rowid < b.rowid;
}

SessionsModel::SessionsModel(NetStore& store, QObject* parent) : RecordRows(parent), m_store(store)
{
    connect(&m_store, &NetStore::rowChanged, this, &SessionsModel::take);
}

QString SessionsModel::load()
{
    // The catch below lets a failed read still reach endResetModel(): views leave the reset with
    // an empty list, since the old rows are dropped before the store is asked.
    beginResetModel();
    m_rows.clear();
    QString failure;
    try {
        m_rows = m_store.sessions();
        std::stable_sort(m_rows.begin(), m_rows.end(), sessionListedBefore);
    } catch (const Error& e) {
        failure = e.text();
    }
    endResetModel();
    return failure;
}

void SessionsModel::clear()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

// Scans from the top, because the rows are ordered by stamp and not by identifier.
int SessionsModel::rowOf(RowId rowid) const
{
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].rowid == rowid)
            return int(i);
    }
    return -1;
}

int SessionsModel::rowOf(const SessionKey& key) const
{
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].id == key.id && m_rows[i].date == key.date)
            return int(i);
    }
    return -1;
}

std::optional<Session> SessionsModel::find(const SessionKey& key) const
{
    const int row = rowOf(key);
    if (row < 0)
        return std::nullopt;
    return m_rows.at(row);
}

// The result counts places with the skipped row left out, so it can differ from an index into
// m_rows as it stands.
int SessionsModel::placeFor(const Session& s, int skip) const
{
    // The other rows stand in order: a binary search over them, as if the skipped row were
    // not there.
    int lo = 0;
    int hi = int(m_rows.size()) - (skip >= 0 ? 1 : 0);
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        // Maps a place among the others to a real index. With 5 rows and skip 2, hi starts at 4
        // and places 0 to 3 mean rows 0, 1, 3 and 4; the first mid, 2, therefore reads row 3.
        const int at = skip >= 0 && mid >= skip ? mid + 1 : mid;
        if (sessionListedBefore(m_rows.at(at), s))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void SessionsModel::take(const RowChange& change)
{
    const auto* s = std::get_if<Session>(&change.row);
    if (!s)
        return;
    // When the change names an earlier identifier, the list still holds the row under that one,
    // while the record brings its new one.
    const int row = rowOf(change.was != 0 ? change.was : s->rowid);
    switch (change.kind) {
    // Whether the row is listed decides, not the kind: an Added row already here is replaced
    // instead of doubled, and an Updated one not yet here is inserted.
    case RowChange::Kind::Added:
    case RowChange::Kind::Updated:
        if (row < 0)
            insertRecord(placeFor(*s, -1), *s);
        else // a new start stamp (a correction, another station's older copy) moves the row
            replaceRecord(row, placeFor(*s, row), *s);
        break;
    case RowChange::Kind::Removed:
        if (row >= 0)
            removeRecord(row);
        break;
    }
}

int SessionsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SessionsModel::data(const QModelIndex& index, int role) const
{
    // Checked before the row is used as an index into m_rows. Display and edit roles get the same
    // unformatted value.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const Session& s = m_rows.at(index.row());
    switch (index.column()) {
    case Date:
        return s.date;
    case NetName:
        return s.netName;
    case Control:
        return s.control;
    case Service:
        return s.service;
    case Start:
        return s.startTime;
    case End:
        return s.endTime;
    default:
        return {};
    }
}

QVariant SessionsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return titleOf(section);
}

} // namespace vandrel::data
