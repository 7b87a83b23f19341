#pragma once

#include "core/data/netstore.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>

namespace vandrel::data {

// The roster for the People tab and the Quick Search list: people in Quick Search order
// (call sign ignoring case, then name), each row carrying the person's key in KeyRole. It owns
// its rows and follows the store's announcements one row at a time: a new person goes in at
// its place (a binary search, never a re-sort); a call sign is found by a binary search and a
// person's row through a hash of keys, never by a scan.
class PeopleModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        Callsign,
        Name,
        Location,
        Current,
        Phone,
        Handle,
        Arrl,
        ColumnCount
    };
    static constexpr int KeyRole = Qt::UserRole + 1;    // the person's rowid
    static constexpr int SearchRole = Qt::UserRole + 2; // "CALL=Name", as the list shows it

    explicit PeopleModel(NetStore& store, QObject* parent = nullptr);

    // Reads the roster again; the store's failure text, empty when it was read.
    QString reload();
    // Shows nobody (the databases closed).
    void clear();
    // Reads the roster again and takes every difference in one row at a time, never a reset,
    // so that a list shown keeps its place and what is typed over it (changes missed while
    // the shared database was out of reach). The store's failure text, empty when read.
    QString resync();

    const Person& personAt(int row) const { return m_rows.at(row); }
    // The row of that person, -1 when not on the roster.
    int rowOf(RowId rowid) const;
    // The people with that call sign (letter case ignored), in the list's order.
    QList<Person> withCallsign(const QString& callsign) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // A tick in Current or ARRL, or a cell's text finished in the grid, is a savePerson
    // command on that row's key; the row changes when the store announces what it stored.
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

Q_SIGNALS:
    // What the store refused or failed to do of a command given here: the row stays as stored.
    void commandRefused(const QString& message);

private:
    void take(const RowChange& change);
    void insertSorted(const Person& p);
    void removeAt(int row);
    void rebuildIndex();
    // The first row whose call sign is key or sorts after it.
    QList<Person>::const_iterator firstWithCall(const QString& key) const;

    NetStore& m_store;
    QList<Person> m_rows;
    QHash<RowId, QString> m_callOf; // person -> upper-case call sign, to find its row
};

// Whether a comes before b in the Quick Search list: by call sign ignoring case, then by name
// ignoring case, then as they are.
bool peopleOrder(const Person& a, const Person& b);

} // namespace vandrel::data
