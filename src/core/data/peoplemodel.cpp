/*
 * Keeps a sorted table of people for a view, in step with a NetStore. m_rows holds the people in
 * the order of peopleOrder(), and m_callOf maps a row identifier to its normalized call sign; the
 * two must change together, because rowOf() finds a person through both. reload() replaces the
 * whole list under a model reset, while resync() and take(), which answers the store's rowChanged
 * signal, alter single rows. Edits go the other way: setData() passes a changed copy to the store
 * and leaves m_rows alone, so new values reach the view through take().
 */
#include "core/data/peoplemodel.h"

#include "core/app/errors.h"

#include <algorithm>

namespace vandrel::data {

namespace {

// The form call signs are indexed and matched in: " w1aw " becomes "W1AW".
QString keyOf(const QString& callsign)
{
    return callsign.trimmed().toUpper();
}

} // namespace

// Strict weak order that the sort and the binary searches share. Call sign and name compare
// without case first; exact name and then rowid break ties, so two people with the same call and
// name still have a fixed order.
bool peopleOrder(const Person& a, const Person& b)
{
    if (const int c = a.callsign.compare(b.callsign, Qt::CaseInsensitive); c != 0)
        return c < 0;
    if (const int c = a.name.compare(b.name, Qt::CaseInsensitive); c != 0)
        return c < 0;
    if (a.name != b.name)
        return a.name < b.name;
    return a.rowid < b.rowid;
}

// Reads nothing from the store yet. The store is held by reference and must outlive the model.
PeopleModel::PeopleModel(NetStore& store, QObject* parent)
    : QAbstractTableModel(parent), m_store(store)
{
    connect(&m_store, &NetStore::rowChanged, this, &PeopleModel::take);
}

void PeopleModel::clear()
{
    beginResetModel();
    m_rows.clear();
    m_callOf.clear();
    endResetModel();
}

QString PeopleModel::reload()
{
    beginResetModel();
    QString failure;
    try {
        m_rows = m_store.people();
        std::stable_sort(m_rows.begin(), m_rows.end(), peopleOrder);
    } catch (const Error& e) {
        // A failed read leaves an empty list, not the old one, and the reset still has to be
        // ended; the caller gets the error's text.
        m_rows.clear();
        failure = e.text();
    }
    rebuildIndex();
    endResetModel();
    return failure;
}

// Brings the list up to date row by row instead of by a reset, so rows that did not change keep
// their persistent indexes. When the read fails, the list stays as it was and the error's text is
// returned.
QString PeopleModel::resync()
{
    QList<Person> fresh;
    try {
        fresh = m_store.people();
    } catch (const Error& e) {
        return e.text();
    }
    QHash<RowId, qsizetype> freshRow;
    freshRow.reserve(fresh.size());
    for (qsizetype i = 0; i < fresh.size(); ++i)
        freshRow.insert(fresh[i].rowid, i);
    // From the bottom up, since removing row 5 shifts only the rows after it and leaves 0 to 4
    // still to be visited where they were.
    for (int row = int(m_rows.size()) - 1; row >= 0; --row)
        if (!freshRow.contains(m_rows[row].rowid))
            removeAt(row);
    for (const Person& p : std::as_const(fresh)) {
        const int row = rowOf(p.rowid);
        // A person missing here (row -1) is inserted by take() even though the kind is Updated;
        // equal rows are skipped, so views are not told of them.
        if (row < 0 || !(m_rows[row] == p))
            take({RowChange::Kind::Updated, p});
    }
    return {};
}

void PeopleModel::rebuildIndex()
{
    m_callOf.clear();
    m_callOf.reserve(m_rows.size());
    for (const Person& p : m_rows)
        m_callOf.insert(p.rowid, keyOf(p.callsign));
}

// Binary search, valid only while m_rows is sorted by call sign without case. It gives the first
// call not below the key, which need not match: among K1A and W1AW, "N0X" lands on W1AW. Callers
// therefore check the end and the key themselves.
QList<Person>::const_iterator PeopleModel::firstWithCall(const QString& key) const
{
    return std::lower_bound(m_rows.cbegin(), m_rows.cend(), key,
                            [](const Person& p, const QString& call) {
                                return p.callsign.compare(call, Qt::CaseInsensitive) < 0;
                            });
}

int PeopleModel::rowOf(RowId rowid) const
{
    // The person's call sign leads to its place in the order; only the people sharing that
    // call sign are looked at.
    const auto call = m_callOf.constFind(rowid);
    if (call == m_callOf.cend())
        return -1;
    for (auto row = firstWithCall(*call); row != m_rows.cend() && keyOf(row->callsign) == *call;
         ++row) {
        if (row->rowid == rowid)
            return int(row - m_rows.cbegin());
    }
    return -1;
}

QList<Person> PeopleModel::withCallsign(const QString& callsign) const
{
    const QString key = keyOf(callsign);
    QList<Person> out;
    for (auto row = firstWithCall(key); row != m_rows.cend() && keyOf(row->callsign) == key; ++row)
        out.append(*row);
    return out;
}

void PeopleModel::insertSorted(const Person& p)
{
    // The place is found before beginInsertRows(), which must announce the row number while the
    // list is still unchanged.
    const auto at = std::upper_bound(m_rows.cbegin(), m_rows.cend(), p, peopleOrder);
    const int row = int(at - m_rows.cbegin());
    beginInsertRows({}, row, row);
    m_rows.insert(row, p);
    m_callOf.insert(p.rowid, keyOf(p.callsign));
    endInsertRows();
}

void PeopleModel::removeAt(int row)
{
    beginRemoveRows({}, row, row);
    // Taken out as a copy because its rowid is still needed to clear the index entry.
    const Person gone = m_rows.takeAt(row);
    m_callOf.remove(gone.rowid);
    endRemoveRows();
}

void PeopleModel::take(const RowChange& change)
{
    // Changes that carry another type of row are not for this model.
    const auto* p = std::get_if<Person>(&change.row);
    if (!p)
        return;
    // A person told as new who is on the list already (told twice) is updated instead.
    const int row = rowOf(change.was != 0 ? change.was : p->rowid);
    switch (change.kind) {
    case RowChange::Kind::Added:
    case RowChange::Kind::Updated:
        // With call sign and name the same but for case, the row is overwritten in place and its
        // persistent indexes and selection survive. A new phone number takes this path; Ann
        // renamed to Bob is removed and inserted again.
        if (row >= 0 && keyOf(m_rows[row].callsign) == keyOf(p->callsign) &&
            m_rows[row].name.compare(p->name, Qt::CaseInsensitive) == 0) {
            m_rows[row] = *p; // its place in the order stays
            // The row goes by a new identifier from now on. Without moving the index entry,
            // rowOf() would miss it and the next change would insert the person a second time.
            if (change.was != 0) {
                m_callOf.remove(change.was);
                m_callOf.insert(p->rowid, keyOf(p->callsign));
            }
            Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
            break;
        }
        // m_rows still holds the old identifier here, so removeAt() clears the right index entry.
        if (row >= 0)
            removeAt(row);
        insertSorted(*p);
        break;
    case RowChange::Kind::Removed:
        if (row >= 0)
            removeAt(row);
        break;
    }
}

int PeopleModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int PeopleModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant PeopleModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Person& p = m_rows.at(index.row());
    if (role == KeyRole)
        return p.rowid;
    if (role == SearchRole)
        return QString(p.callsign + u'=' + p.name);
    const int column = index.column();
    // Check columns answer only with a check state and a spoken text such as "Current, checked";
    // they give no display text.
    if (column == Current || column == Arrl) {
        const bool on = column == Current ? p.current : p.arrl;
        if (role == Qt::CheckStateRole)
            return on ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::AccessibleTextRole)
            return QString(headerData(column, Qt::Horizontal).toString() +
                           (on ? QStringLiteral(", checked") : QStringLiteral(", not checked")));
        return {};
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (column) {
    case Callsign:
        return p.callsign;
    case Name:
        return p.name;
    case Location:
        return p.location;
    case Phone:
        return p.phone;
    case Handle:
        return p.handle;
    default:
        return {};
    }
}

QVariant PeopleModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Indexed by column, so the titles must follow the order of the column constants and number at
    // least ColumnCount.
    static const char* const titles[] = {"Callsign", "Name",   "Location", "Current",
                                         "Phone",    "Handle", "ARRL"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(titles[section]) : QString();
}

Qt::ItemFlags PeopleModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == Current || index.column() == Arrl)
        f |= Qt::ItemIsUserCheckable;
    else
        f |= Qt::ItemIsEditable;
    return f;
}

bool PeopleModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    Person p = m_rows.at(index.row());
    const int column = index.column();
    // Check columns accept only the check role. Qt::Checked is 2, so a partial check (1) counts as
    // off.
    if (column == Current || column == Arrl) {
        if (role != Qt::CheckStateRole)
            return false;
        (column == Current ? p.current : p.arrl) = value.toInt() == Qt::Checked;
    } else if (role == Qt::EditRole) {
        QString* field = column == Callsign   ? &p.callsign
                         : column == Name     ? &p.name
                         : column == Location ? &p.location
                         : column == Phone    ? &p.phone
                                              : &p.handle;
        *field = value.toString();
    } else {
        return false;
    }
    // Nothing was changed: reported as success without a write to the store.
    if (p == m_rows.at(index.row()))
        return true;
    // A refusal leaves the row showing its old values, as only the copy was edited, and the reason
    // goes out by commandRefused.
    const Outcome o = m_store.savePerson(p);
    if (!o.stored()) {
        Q_EMIT commandRefused(o.message);
        return false;
    }
    return true;
}

} // namespace vandrel::data
