/*
 * Holds a sorted copy of the store's nets and serves it to views as a flat table. reload() fills
 * the rows and m_nameOf from the store, and from then on take() applies each rowChanged() signal
 * to a single row. The two containers have to change together: rowOf() gets the name a row is
 * sorted under from m_nameOf and searches m_rows by it. All searching and placing relies on the
 * rows standing in netsOrder().
 */
#include "core/data/netsmodel.h"

#include "core/app/errors.h"

#include <algorithm>

namespace vandrel::data {

bool netsOrder(const Net& a, const Net& b)
{
    // Capitals sort before small letters, so "Zulu" comes before "alpha". Equal names fall back to
    // the rowid, which gives two different stored nets a definite order and lets a binary search
    // land on exactly one.
    if (const int c = QString::compare(a.name, b.name, Qt::CaseSensitive); c != 0)
        return c < 0;
    return a.rowid < b.rowid;
}

NetsModel::NetsModel(NetStore& store, QObject* parent) : RecordRows(parent), m_store(store)
{
    connect(&m_store, &NetStore::rowChanged, this, &NetsModel::take);
}

QString NetsModel::reload()
{
    beginResetModel();
    QString failure;
    try {
        m_rows = m_store.nets();
        // The store sorts by name alone; this sort adds the rowid as tie-breaker, which rowOf()
        // needs among nets of the same name.
        std::sort(m_rows.begin(), m_rows.end(), netsOrder);
    } catch (const Error& e) {
        // After a failed read the list is empty rather than out of date, and the reset is still
        // ended below.
        m_rows.clear();
        failure = e.text();
    }
    m_nameOf.clear();
    for (const Net& n : std::as_const(m_rows))
        m_nameOf.insert(n.rowid, n.name);
    endResetModel();
    return failure;
}

void NetsModel::clear()
{
    beginResetModel();
    m_rows.clear();
    m_nameOf.clear();
    endResetModel();
}

int NetsModel::rowOf(RowId rowid) const
{
    const auto name = m_nameOf.constFind(rowid);
    if (name == m_nameOf.cend())
        return -1;
    // The key needs no more than the two fields netsOrder() compares.
    Net key;
    key.name = *name;
    key.rowid = rowid;
    const auto at = std::lower_bound(m_rows.cbegin(), m_rows.cend(), key, netsOrder);
    return at != m_rows.cend() && at->rowid == rowid ? int(at - m_rows.cbegin()) : -1;
}

int NetsModel::rowNamed(const QString& name) const
{
    // Names that differ only in letter case need not stand together in the order: the few
    // nets of a club are looked through.
    for (int row = 0; row < m_rows.size(); ++row)
        if (m_rows.at(row).name.compare(name, Qt::CaseInsensitive) == 0)
            return row;
    return -1;
}

int NetsModel::placeFor(const Net& n, int skip) const
{
    // The rows still hold the net's old entry here, so a place behind it is one too high. With A,
    // C, E, renaming C (row 1) to F finds 3 and gives 2; renaming it to B finds 1 and stays 1.
    const auto at = std::upper_bound(m_rows.cbegin(), m_rows.cend(), n, netsOrder);
    const int row = int(at - m_rows.cbegin());
    return skip >= 0 && row > skip ? row - 1 : row;
}

void NetsModel::take(const RowChange& change)
{
    const auto* n = std::get_if<Net>(&change.row);
    if (!n)
        return;
    // Looked up before m_nameOf is touched, because the row still stands under its old name and
    // perhaps its old rowid.
    const int row =
        change.kind == RowChange::Kind::Added ? -1 : rowOf(change.was != 0 ? change.was : n->rowid);
    if (row >= 0 && change.was != 0)
        m_nameOf.remove(change.was);
    if (change.kind == RowChange::Kind::Removed) {
        if (row < 0)
            return;
        // A removal that carries only the rowid works too, since the name comes from m_nameOf.
        removeRecord(row);
        m_nameOf.remove(n->rowid);
        return;
    }
    // From here the new name counts. An update of a net that is not listed is inserted like a new
    // one.
    m_nameOf.insert(n->rowid, n->name);
    if (row < 0)
        insertRecord(placeFor(*n), *n);
    else
        replaceRecord(row, placeFor(*n, row), *n);
}

int NetsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant NetsModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Net& n = m_rows.at(index.row());
    if (role == KeyRole)
        return n.rowid;
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (index.column()) {
    case Name:
        return n.name;
    case Schedule:
        return n.schedule;
    case Purpose:
        return n.purpose;
    case Script:
        return n.script;
    case Controller:
        return n.controller;
    case Service:
        return n.service;
    default:
        return {};
    }
}

QVariant NetsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // The titles follow the order of the Column enum; a new column needs its title at the same
    // position.
    static const char* const titles[] = {"Name",   "Schedule",   "Purpose",
                                         "Script", "Controller", "Service Type"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(titles[section]) : QString();
}

} // namespace vandrel::data
