#pragma once

#include "core/app/threadinbox.h"
#include "core/data/fields.h"
#include "core/data/rowstore.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <vector>

namespace vandrel::data {

class Connection;

// A row changed by someone else, with what its announcement told of it.
struct ChangeFromElsewhere
{
    enum class Known
    {
        Nothing, // read the row to learn what became of it
        Row,     // values hold it as stored now
        Gone     // deleted
    };
    qint64 rowid = 0;
    Known known = Known::Nothing;
    QVariantList values; // with Row: in the cursor's field order, as the store gives them
};

// The rows of one table in their presentation order, a current row, a state and hooks:
// what the windows bind to. Rows are read whole when the cursor opens or refreshes (a
// detail cursor reads only the rows of its master's current row), or, with a fetch size,
// only the first rows, the rest when something needs them; writes go straight to the
// store one row at a time and are committed when post() returns.
class TableCursor : public QObject
{
    Q_OBJECT

public:
    enum class State
    {
        Inactive,
        Browse,
        Edit,
        Insert
    };
    Q_ENUM(State)

    TableCursor(QString table, QList<FieldDef> fields, QList<SortKey> order,
                QObject* parent = nullptr);
    ~TableCursor() override;

    const QString& tableName() const { return m_table; }
    const QList<FieldDef>& fields() const { return m_fields; }
    int fieldIndex(const QString& name) const;        // -1 when unknown
    const FieldDef& field(const QString& name) const; // throws Error when unknown

    // Where the rows live; the store must outlive the cursor or be replaced first.
    void setStore(RowStore* store);
    // The rows of an SQLite database over that connection.
    void setConnection(Connection* conn);

    // Shows only the rows whose linkFields equal the same-named fields of the master's
    // current row, and follows every move of the master.
    void setMaster(TableCursor* master, QStringList linkFields);
    TableCursor* master() const { return m_master; }

    void open();  // reads the rows; current row is the first
    void close(); // drops the rows; state Inactive
    bool isActive() const { return m_state != State::Inactive; }
    // Re-reads the rows, keeping the current row when it is still there.
    void refresh();
    // Re-reads the rows read so far (after changes elsewhere that were not told one by one,
    // such as while the shared database was out of reach) and takes every difference in as
    // takeChangeFromElsewhere() takes one: added, moved, changed and dropped rows with the
    // finer notifications, never rowsReset. While editing it waits for the edit to end.
    void resync();

    // With a fetch size, opening and re-reading read only that many rows from the top of the
    // presentation order, so that a big table shown at its first rows opens at once. The rest
    // is read by fetchMore(), or as soon as anything asks about rows not read yet: rowCount(),
    // find(), locate(), last(), valueAt() past them, appending. 0 (the default) reads all.
    void setFetchSize(int rows) { m_fetchSize = rows > 0 ? rows : 0; }
    int fetchSize() const { return m_fetchSize; }
    bool canFetchMore() const { return m_more; }
    // Reads the rows not read yet; announced by rowsFetched, or by rowsReset when the table
    // changed under the rows already read.
    void fetchMore();
    // Starts reading the rows not read yet on a helper thread, with a reader of its own from
    // the store, so that a big table is whole before it is needed without holding up the
    // window. The helper reads with a copy of what reading needs (reader, table, fields, order)
    // and touches the cursor only to post its hand-back, which the cursor's destructor makes
    // safe by waiting for the helper. The rows join when the helper is done, or at once when
    // anything needs them first (which then waits for the helper). Rows the cursor changed
    // meanwhile make the helper's rows stale; they are read again when needed.
    void prefetch();
    bool isPrefetching() const { return m_prefetch.valid(); }
    // The rows read so far, without reading more (what a grid shows until it scrolls on).
    int fetchedCount() const { return static_cast<int>(m_rows.size()); }

    // The row with that identifier was stored, changed or deleted in the store by someone else
    // (another station on a shared database): it is read again and added, put in its place or
    // dropped, with the finer notifications and never rowsReset, so that a grid keeps its
    // place and the Quick Search box what is typed in it. The current row stays current.
    // While a row is being edited or inserted here the change waits, and is taken when that
    // row is stored or cancelled. A detail takes only rows of its master's current row; a
    // cursor read in part leaves a row that sorts past the rows read to be read with the rest.
    void takeChangeFromElsewhere(qint64 rowid);
    // The same, told what became of the row, so that no read is needed: a row it does not
    // show and does not hold (a check-in of another session) costs nothing.
    void takeChangeFromElsewhere(ChangeFromElsewhere change);
    // The store now knows a row it numbered for the time being (a shared database's row still
    // on its way) by a lasting identifier: the row keeps its values and stays current if it
    // was, moves to its place when the order compares identifiers, and a change waiting for
    // it follows it.
    void renumber(qint64 from, qint64 to);

    State state() const { return m_state; }
    bool isEditing() const { return m_state == State::Edit || m_state == State::Insert; }
    bool isModified() const { return m_modified; }

    // All rows of the cursor (reading the rest first when only some were read).
    int rowCount() const;
    bool isEmpty() const;
    int currentIndex() const { return m_current; } // -1 when there are no rows
    // The store's identifier of a row read (0 for one not stored yet).
    qint64 rowidAt(int row) const { return m_rows.at(static_cast<std::size_t>(row)).rowid; }

    // Navigation stores a pending change first (posting it when modified, cancelling it
    // otherwise). They return false when the move was not possible.
    bool first();
    bool last();
    bool next();
    bool prior();
    bool moveTo(int index);
    // Moves to the first row whose fields equal the values; texts compared ignoring case
    // when asked. Returns false (and stays) when there is none.
    bool locate(const QStringList& fields, const QVariantList& values, bool caseInsensitive);
    // Same search without moving: the index or -1. Searched by the first field of the order,
    // it is a binary search, not a walk through every row.
    int find(const QStringList& fields, const QVariantList& values, bool caseInsensitive) const;
    // Every row that matches, in the cursor's order.
    QList<int> findAll(const QStringList& fields, const QVariantList& values,
                       bool caseInsensitive) const;

    // Values of the current row (the edit buffer while editing); null when there is none.
    QVariant value(const QString& field) const;
    QString text(const QString& field) const { return value(field).toString(); }
    bool flag(const QString& field) const { return value(field).toBool(); }
    QVariant valueAt(int row, const QString& field) const;
    // Text shortened to the field's length (trailing blanks dropped), for values copied from
    // elsewhere that may run longer, such as licence names; other text is returned as it is.
    QString fitted(const QString& field, const QString& text) const;

    // Puts the current row into edit mode (nothing happens when already editing; an empty
    // cursor inserts instead, as a data-aware control expects).
    void edit();
    // A new row before the current one (insert) or at the end (append), in insert mode.
    void insert();
    void append();
    // Changes a field of the row being edited or inserted; emits fieldChanged when the value
    // changes. Throws Error when the cursor is not editing.
    void setValue(const QString& field, const QVariant& value);
    enum class PostResult
    {
        Stored,
        Settled,  // a hook aborted the post or settled the row itself
        Duplicate // the store holds that row already (another station's): the new row is gone
    };
    // Stores the pending row: beforePost hooks run first (any of them may abort the post, which
    // then cancels the change silently), then required fields and lengths are checked
    // (DbError with a clear text), then the row is written and committed. A new row that the
    // store refuses as one it holds already is dropped, as cancel() drops it.
    PostResult post();
    // post() for a Save that the operator may have left incomplete: a required field without
    // a value or a text too long is returned as the text to show, the row left as typed in
    // edit mode; a duplicate says "Duplicate entry ignored"; empty when the row was stored or
    // a hook settled it. Other failures throw.
    QString tryPost();
    void cancel();
    // Deletes the current row from the database (a pending insert is just dropped).
    void remove();

    // Hooks run in the order added. A beforePost hook returns false to abort the post.
    using PostHook = std::function<bool(TableCursor&)>;
    void addBeforePost(PostHook hook) { m_beforePost.push_back(std::move(hook)); }

Q_SIGNALS:
    void stateChanged(vandrel::data::TableCursor::State state);
    // The current row moved, its values changed, or the rows were re-read.
    void dataChanged();
    void fieldChanged(const QString& field);
    void afterEdit();
    void afterPost();
    void afterDelete();
    // A row this cursor stored (new or changed) or deleted, as the store holds it now (a deleted
    // row as it was): only its own writes, never a change taken from elsewhere, so that
    // whatever else shows the table can follow it.
    void rowWritten(const vandrel::data::StoredRow& row, bool added);
    void rowDeleted(const vandrel::data::StoredRow& last);

    // Finer notifications for item models.
    void rowsReset();
    void rowsFetched(int first, int last); // rows read later, added after the others
    void rowInserted(int row);
    void rowRemoved(int row);
    void rowMoved(int from, int to);
    void rowUpdated(int row);
    void currentChanged(int row);

private:
    using Row = StoredRow;

    void requireActive() const;
    void requireEditing(const char* operation) const;
    int indexOf(const QString& field) const; // throws Error when unknown
    void readRows();
    RowQuery rowQuery() const;
    // The rows of the table (of the master's current row for a detail) in presentation order;
    // at most limit rows when limit > 0, *more then saying whether there are others. Uses
    // nothing but its arguments, so that it can run on a helper thread.
    static std::vector<Row> selectRows(const RowQuery& query, RowStore& store,
                                       const QVariantList& key, int limit, bool* more);
    std::vector<Row> selectRows(const QVariantList& key, int limit, bool* more) const;
    RowStore& openStore() const; // throws DbError when there is none open
    // Adds rows read whole to the rows read so far (see fetchMore()).
    void mergeFetched(std::vector<Row> all);
    // Waits for the helper of prefetch(); its rows, or none when it failed or they are stale.
    std::optional<std::vector<Row>> joinPrefetch();
    void takePrefetched();
    // Reads the rest before a question about all rows is answered.
    void ensureAll() const;
    // Reads the rows again and makes the row with that rowid current (the first when gone).
    void reread(qint64 keepRowid);
    int indexOfRowid(qint64 rowid) const;
    void followMaster(bool force);
    void insertRow(bool atEnd);
    void applyChangeFromElsewhere(const ChangeFromElsewhere& change);
    // Takes the changes that waited for an edit to end.
    void applyWaitingChanges();
    void applyResync();
    bool belongsToShownKey(const Row& row) const;
    void setState(State s);
    void setCurrent(int index);
    void checkBrowseMode();
    void validate(const Row& row) const;
    // What validate() would refuse, or empty.
    QString problemOf(const Row& row) const;
    // post(), reporting a refused row as its text instead of throwing it when asked to.
    PostResult postRow(bool refusalAsText, QString* refusal);
    // False when the store refused a new row as a duplicate.
    bool writeRow(Row& row);
    int sortedPosition(const Row& row, int skip) const;
    QList<int> matchingRows(const QStringList& fields, const QVariantList& values,
                            bool caseInsensitive, bool firstOnly) const;
    // The texts of the order's first field whose rows can match the search, when the search
    // can be a binary search over that field (nullopt: every row must be looked at).
    std::optional<QStringList> orderedSpellings(const QList<int>& columns,
                                                const QVariantList& wanted,
                                                bool caseInsensitive) const;
    // The first row whose first order field is key or sorts after it.
    int firstWithKey(const QString& key) const;
    bool hasKey(int row, const QString& key) const;
    bool lessThan(const Row& a, const Row& b) const;
    static bool lessThan(const QList<SortKey>& order, const QList<int>& orderIndex,
                         const QList<FieldDef>& fields, const Row& a, const Row& b);
    QVariantList masterKey() const;
    static QVariant normalised(const FieldDef& def, const QVariant& value);

    QString m_table;
    QList<FieldDef> m_fields;
    QList<SortKey> m_order;
    QList<int> m_orderIndex; // field index of each sort key
    RowStore* m_store = nullptr;
    std::unique_ptr<SqliteRowStore> m_ownStore; // behind setConnection()
    TableCursor* m_master = nullptr;
    QStringList m_linkFields;
    QVariantList m_shownKey;

    std::vector<Row> m_rows;
    int m_fetchSize = 0;
    bool m_more = false; // rows past m_rows are still to be read
    int m_current = -1;
    State m_state = State::Inactive;
    bool m_modified = false;
    Row m_backup; // the row as it was before edit
    std::vector<PostHook> m_beforePost;
    bool m_posting = false; // a post() from within a hook or field-change handler is the same post
    QList<QMetaObject::Connection> m_masterLinks;
    // Counts every change of the rows read or of the table made through this cursor, so that
    // rows read by a helper since then are known to be stale.
    quint64 m_generation = 0;
    std::vector<ChangeFromElsewhere> m_waitingChanges; // rows changed elsewhere during an edit
    bool m_resyncWaiting = false;                      // a resync() asked for during an edit here
    quint64 m_prefetchGeneration = 0;
    ThreadInbox m_inbox;                      // the helper's hand-back; outlives it
    std::future<std::vector<Row>> m_prefetch; // last, so that it is waited for first
};

} // namespace vandrel::data
