#include "core/data/tablecursor.h"

#include "core/app/errors.h"
#include "core/data/sqlite.h"
#include "core/text/callsign.h"

#include <QDateTime>
#include <QScopeGuard>
#include <algorithm>
#include <array>

namespace vandrel::data {

namespace {

// Empty text is not null here; sameValue() and problemOf() depend on the difference.
bool isNull(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

int sign(int value)
{
    return (value > 0) - (value < 0);
}

// Presentation order of two values of one field: null first, flags as 0/1, texts by code unit
// (as the stored order of a case-sensitive index would have them).
int compareValues(FieldType type, const QVariant& a, const QVariant& b)
{
    const bool aNull = isNull(a);
    const bool bNull = isNull(b);
    if (aNull || bNull)
        return aNull == bNull ? 0 : (aNull ? -1 : 1);
    switch (type) {
    case FieldType::Boolean:
        return int(a.toBool()) - int(b.toBool());
    case FieldType::DateTime:
        // Text that normalised() could not read as a date-time stays text in the row. A pair with
        // such a value is compared as text below.
        if (a.metaType().id() == QMetaType::QDateTime &&
            b.metaType().id() == QMetaType::QDateTime) {
            const QDateTime x = a.toDateTime();
            const QDateTime y = b.toDateTime();
            return x < y ? -1 : (y < x ? 1 : 0);
        }
        break;
    case FieldType::Text:
    case FieldType::Memo:
        break;
    }
    return sign(QString::compare(a.toString(), b.toString(), Qt::CaseSensitive));
}

bool sameValue(const QVariant& a, const QVariant& b)
{
    const bool aNull = isNull(a);
    const bool bNull = isNull(b);
    if (aNull || bNull)
        return aNull == bNull;
    // Values of different types are never equal here, even where QVariant's own comparison would
    // convert one of them.
    return a.metaType() == b.metaType() && a == b;
}

QString label(const FieldDef& def)
{
    return def.caption.isEmpty() ? def.name : def.caption;
}

// Every text that equals text ignoring case, as QString::compare with Qt::CaseInsensitive
// finds it equal: character by character, each character whose case folding is that of the
// typed one (for "k" that is "k", "K" and the Kelvin sign). Only for texts of plain ASCII
// with few letters, such as call signs; nullopt for others.
std::optional<QStringList> caseSpellings(const QString& text)
{
    constexpr qsizetype kMostSpellings = 256;
    // For each ASCII character, the UTF-16 code units that fold to the same character.
    static const std::array<QList<char16_t>, 128> sameFolded = [] {
        std::array<QList<char16_t>, 128> table;
        for (char32_t u = 0; u <= 0xFFFF; ++u) {
            if (QChar::isSurrogate(u))
                continue;
            const char32_t folded = QChar::toCaseFolded(u);
            if (folded < 128)
                table[folded].append(char16_t(u));
        }
        return table;
    }();
    QStringList spellings{QString()};
    for (const QChar c : text) {
        if (c.unicode() >= 128)
            return std::nullopt;
        const QList<char16_t>& alike = sameFolded[QChar::toCaseFolded(c.unicode())];
        if (spellings.size() * alike.size() > kMostSpellings)
            return std::nullopt;
        QStringList longer;
        longer.reserve(spellings.size() * alike.size());
        for (const QString& start : std::as_const(spellings))
            for (const char16_t u : alike)
                longer << start + QChar(u);
        spellings = std::move(longer);
    }
    return spellings;
}

} // namespace

TableCursor::TableCursor(QString table, QList<FieldDef> fields, QList<SortKey> order,
                         QObject* parent)
    : QObject(parent), m_table(std::move(table)), m_fields(std::move(fields)),
      m_order(std::move(order))
{
    // An unknown sort field is a programming fault: fail at once. The indices are worked out
    // here because sorting compares rows many thousands of times.
    for (const SortKey& key : std::as_const(m_order))
        m_orderIndex.append(indexOf(key.field));
}

TableCursor::~TableCursor()
{
    // The helper of prefetch() posts its hand-back to this object: it must have done so before
    // the object goes (QObject's destructor then drops the hand-back unhandled).
    if (m_prefetch.valid())
        m_prefetch.wait();
}

int TableCursor::fieldIndex(const QString& name) const
{
    return data::fieldIndex(m_fields, name);
}

int TableCursor::indexOf(const QString& name) const
{
    return requireFieldIndex(m_fields, m_table, name);
}

const FieldDef& TableCursor::field(const QString& name) const
{
    return m_fields.at(indexOf(name));
}

// The old links go first, or the former master would keep driving this cursor. The link fields
// name columns both in the master and in this table. A null master makes this a cursor over the
// whole table again.
void TableCursor::setMaster(TableCursor* master, QStringList linkFields)
{
    for (const QMetaObject::Connection& c : std::as_const(m_masterLinks))
        disconnect(c);
    m_masterLinks.clear();
    m_master = master;
    m_linkFields = std::move(linkFields);
    if (master) {
        m_masterLinks << connect(master, &TableCursor::currentChanged, this,
                                 [this] { followMaster(false); });
        // Leaving edit or insert mode may have stored new link values.
        m_masterLinks << connect(master, &TableCursor::stateChanged, this,
                                 [this] { followMaster(false); });
        // The master's rows were read again, so the detail rows may have changed even under the
        // same key: the reading is forced.
        m_masterLinks << connect(master, &TableCursor::rowsReset, this,
                                 [this] { followMaster(true); });
        // Clearing m_master keeps masterKey() from using a destroyed object. The rows already held
        // stay as they are.
        m_masterLinks << connect(master, &QObject::destroyed, this, [this] {
            m_master = nullptr;
            m_masterLinks.clear();
        });
    }
    if (isActive())
        followMaster(true);
}

// An empty list means there is nothing to show: no open master, no current row, or a link value
// missing. One null is enough, since in SQL "= NULL" matches no row.
QVariantList TableCursor::masterKey() const
{
    if (!m_master || !m_master->isActive() || m_master->currentIndex() < 0)
        return {};
    QVariantList key;
    for (const QString& name : m_linkFields) {
        const QVariant v = m_master->value(name);
        if (isNull(v))
            return {};
        // A master row being typed in has no detail rows yet.
        if (m_master->state() == State::Insert && v.toString().isEmpty())
            return {};
        key << v;
    }
    return key;
}

void TableCursor::followMaster(bool force)
{
    if (!isActive())
        return;
    const QVariantList key = masterKey();
    // A single move of the master can send several signals; once the first has read the rows, the
    // others find the same key and stop here.
    const bool sameKey = key == m_shownKey;
    if (!force && sameKey)
        return;
    // A pending change belongs to the master row it was made under: store it first. When it
    // cannot be stored, drop it so that the rows shown match the master, and say why.
    if (isEditing()) {
        try {
            checkBrowseMode();
        } catch (...) {
            cancel();
            reread(0);
            throw;
        }
    }
    // Under the same key the current row is found again by rowid, as its index may have changed. A
    // new key passes 0, keeps no row and starts at the first.
    reread(sameKey && m_current >= 0 ? m_rows[m_current].rowid : 0);
}

void TableCursor::requireActive() const
{
    if (m_state == State::Inactive)
        throw DbError(m_table + QStringLiteral(": the table is not open"));
}

void TableCursor::requireEditing(const char* operation) const
{
    if (!isEditing())
        throw Error(m_table + QStringLiteral(": cannot ") + QLatin1String(operation) +
                    QStringLiteral(" a row that is not being edited or inserted"));
}

QVariant TableCursor::normalised(const FieldDef& def, const QVariant& value)
{
    if (isNull(value))
        return {};
    switch (def.type) {
    case FieldType::Boolean:
        return value.toBool();
    case FieldType::DateTime:
        switch (value.metaType().id()) {
        case QMetaType::QDateTime:
            return value.toDateTime();
        case QMetaType::QDate:
            return QDateTime(value.toDate(), QTime(0, 0));
        default: {
            const QDateTime dt = dateTimeFromText(value.toString());
            // Text in a form not understood is kept as it is, so storing the row again never
            // loses it.
            return dt.isValid() ? QVariant(dt) : QVariant(value.toString());
        }
        }
    case FieldType::Text:
    case FieldType::Memo:
        if (value.metaType().id() == QMetaType::QDateTime)
            return dateTimeToText(value.toDateTime());
        return value.toString();
    }
    return value;
}

RowQuery TableCursor::rowQuery() const
{
    return {m_table, m_fields, m_linkFields, m_order, m_orderIndex};
}

void TableCursor::setStore(RowStore* store)
{
    m_store = store;
    if (store != m_ownStore.get())
        m_ownStore.reset();
}

void TableCursor::setConnection(Connection* conn)
{
    auto own = conn ? std::make_unique<SqliteRowStore>(*conn) : nullptr;
    m_store = own.get();
    m_ownStore = std::move(own);
}

RowStore& TableCursor::openStore() const
{
    if (!m_store || !m_store->isOpen())
        throw DbError(m_table + QStringLiteral(": the database is not open"));
    return *m_store;
}

std::vector<TableCursor::Row> TableCursor::selectRows(const QVariantList& key, int limit,
                                                      bool* more) const
{
    return selectRows(rowQuery(), openStore(), key, limit, more);
}

std::vector<TableCursor::Row> TableCursor::selectRows(const RowQuery& query, RowStore& store,
                                                      const QVariantList& key, int limit,
                                                      bool* more)
{
    std::vector<Row> rows = store.select(query, key, limit, more);
    for (Row& row : rows)
        for (int i = 0; i < row.values.size(); ++i)
            row.values[i] = normalised(query.fields.at(i), row.values.at(i));
    std::stable_sort(rows.begin(), rows.end(), [&query](const Row& a, const Row& b) {
        return lessThan(query.order, query.orderIndex, query.fields, a, b);
    });
    return rows;
}

void TableCursor::readRows()
{
    ++m_generation;
    // Reading every row takes in whatever changed elsewhere meanwhile.
    m_waitingChanges.clear();
    m_resyncWaiting = false;
    m_rows.clear();
    m_more = false;
    QVariantList key;
    if (m_master) {
        key = masterKey();
        m_shownKey = key;
        if (key.isEmpty())
            return;
    }
    bool more = false;
    m_rows = selectRows(key, m_fetchSize, &more);
    m_more = more;
}

void TableCursor::ensureAll() const
{
    // Answering about all rows is part of reading them: the rest comes in first.
    if (m_more)
        const_cast<TableCursor*>(this)->fetchMore();
}

void TableCursor::fetchMore()
{
    if (!m_more)
        return;
    std::optional<std::vector<Row>> ahead = joinPrefetch();
    if (ahead) {
        mergeFetched(std::move(*ahead));
        return;
    }
    mergeFetched(selectRows(m_master ? m_shownKey : QVariantList(), 0, nullptr));
}

void TableCursor::prefetch()
{
    // Only a plain table read in part, from a store that can give a helper a reader.
    if (!m_more || m_master || m_prefetch.valid() || !m_store)
        return;
    RowStore::ReaderFactory openReader = m_store->helperReader();
    if (!openReader)
        return;
    m_prefetchGeneration = m_generation;
    // The helper reads with its own copy; of this object it only posts the hand-back, and it
    // does that whatever happened, so that the rows (or the failure) are taken up.
    m_prefetch = std::async(std::launch::async,
                            [this, openReader = std::move(openReader), query = rowQuery()] {
                                const auto handBack = qScopeGuard([this]() noexcept {
                                    try {
                                        m_inbox.post([this] { takePrefetched(); });
                                    } catch (...) {
                                        // Out of memory: the rows join when something needs them.
                                    }
                                });
                                const std::unique_ptr<RowStore> reader = openReader();
                                return selectRows(query, *reader, {}, 0, nullptr);
                            });
}

std::optional<std::vector<TableCursor::Row>> TableCursor::joinPrefetch()
{
    if (!m_prefetch.valid())
        return std::nullopt;
    std::vector<Row> rows;
    try {
        // get() blocks until the helper ends and leaves m_prefetch invalid, which lets a later
        // prefetch() start.
        rows = m_prefetch.get();
    } catch (const std::exception&) {
        // Reading again on this connection reports what is wrong.
        return std::nullopt;
    }
    // Started at generation 4 and followed by a writeRow() that raised it to 5, the helper may
    // have missed that write, so its rows are not used.
    if (m_prefetchGeneration != m_generation)
        return std::nullopt;
    return rows;
}

// When fetchMore() took the rows first, the future is no longer valid and this queued call finds
// nothing to do.
void TableCursor::takePrefetched()
{
    // Rows that went stale are dropped: they are read when something needs them.
    if (!m_prefetch.valid())
        return;
    std::optional<std::vector<Row>> rows = joinPrefetch();
    if (rows && m_more)
        mergeFetched(std::move(*rows));
}

// Takes the full sorted set. When the rows in hand are its beginning, only the rest is appended
// and indices stay; otherwise the set replaces them, with the current row and any typed values
// carried over.
void TableCursor::mergeFetched(std::vector<Row> all)
{
    m_more = false;
    // A row being edited keeps its edit buffer; a new row not stored yet keeps its place.
    const bool pendingNew = m_state == State::Insert && m_rows[m_current].rowid == 0;
    const qint64 currentRowid = m_current >= 0 ? m_rows[m_current].rowid : 0;
    std::vector<qint64> have;
    have.reserve(m_rows.size());
    for (int i = 0; i < fetchedCount(); ++i)
        if (!(pendingNew && i == m_current))
            have.push_back(m_rows[i].rowid);
    // Rows 3, 7, 9 in hand and 3, 7, 9, 12 read: the beginning agrees and only 12 is added. Had 3,
    // 9, 12 been read, row 7 would be gone and the whole list is replaced.
    bool samePrefix = have.size() <= all.size();
    for (std::size_t i = 0; samePrefix && i < have.size(); ++i)
        samePrefix = have[i] == all[i].rowid;

    if (samePrefix) {
        // The usual case: the rows read stay as they are and the others follow them.
        const int first = fetchedCount();
        // Counts from have.size(), not fetchedCount(), as a pending new row has no counterpart in
        // all: with three stored rows and one new, the rest starts at all[3].
        for (std::size_t i = have.size(); i < all.size(); ++i)
            m_rows.push_back(std::move(all[i]));
        if (fetchedCount() > first)
            Q_EMIT rowsFetched(first, fetchedCount() - 1);
        return;
    }

    // The table changed under the rows read (another cursor wrote to it): show it afresh.
    int current = -1;
    if (currentRowid != 0)
        for (std::size_t i = 0; i < all.size() && current < 0; ++i)
            if (all[i].rowid == currentRowid)
                current = static_cast<int>(i);
    if (isEditing()) {
        if (current >= 0) {
            // The row in memory wins over the one just read, since it holds the typed values.
            // m_backup is untouched, so cancel() still works.
            all[current] = std::move(m_rows[m_current]);
        } else { // new, or gone from the table meanwhile: the typed values stay
            // The new list may be shorter than the old one; the limit keeps the insertion inside
            // it.
            current = std::min(m_current, static_cast<int>(all.size()));
            all.insert(all.begin() + current, std::move(m_rows[m_current]));
        }
    }
    m_rows = std::move(all);
    m_current = current >= 0 ? current : (m_rows.empty() ? -1 : 0);
    Q_EMIT rowsReset();
    Q_EMIT currentChanged(m_current);
    Q_EMIT dataChanged();
}

// Reads in the rest of the table. Code that needs only the rows in hand uses fetchedCount().
int TableCursor::rowCount() const
{
    ensureAll();
    return fetchedCount();
}

bool TableCursor::isEmpty() const
{
    // One row in hand settles the question, so the rest is read only when there is none.
    if (m_rows.empty())
        ensureAll();
    return m_rows.empty();
}

bool TableCursor::lessThan(const Row& a, const Row& b) const
{
    return lessThan(m_order, m_orderIndex, m_fields, a, b);
}

bool TableCursor::lessThan(const QList<SortKey>& order, const QList<int>& orderIndex,
                           const QList<FieldDef>& fields, const Row& a, const Row& b)
{
    for (qsizetype k = 0; k < order.size(); ++k) {
        const int i = orderIndex.at(k);
        int c = compareValues(fields.at(i).type, a.values.at(i), b.values.at(i));
        if (order.at(k).descending)
            c = -c;
        if (c != 0)
            return c < 0;
    }
    return a.rowid < b.rowid;
}

int TableCursor::sortedPosition(const Row& row, int skip) const
{
    // The other rows stand in order, so the number of them before row is a binary search: a
    // new person on a big roster is not compared with every other.
    const int count = fetchedCount();
    const bool skips = skip >= 0 && skip < count;
    int lo = 0;
    int hi = skips ? count - 1 : count;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        const int at = skips && mid >= skip ? mid + 1 : mid;
        if (lessThan(m_rows[at], row))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

int TableCursor::indexOfRowid(qint64 rowid) const
{
    for (int i = 0; i < fetchedCount(); ++i)
        if (m_rows[i].rowid == rowid)
            return i;
    return -1;
}

// Falls back to the first row when the kept one is gone; 0 keeps none. The state returns to Browse
// without stateChanged(), so callers settle a pending change beforehand.
void TableCursor::reread(qint64 keepRowid)
{
    readRows();
    m_modified = false;
    m_backup = {};
    const int kept = keepRowid != 0 ? indexOfRowid(keepRowid) : -1;
    m_current = kept >= 0 ? kept : (m_rows.empty() ? -1 : 0);
    if (m_state != State::Inactive)
        m_state = State::Browse;
    Q_EMIT rowsReset();
    Q_EMIT currentChanged(m_current);
    Q_EMIT dataChanged();
}

void TableCursor::open()
{
    if (isActive())
        return;
    readRows(); // throws while still inactive when the table cannot be read
    m_modified = false;
    m_current = m_rows.empty() ? -1 : 0;
    m_state = State::Browse;
    Q_EMIT rowsReset();
    Q_EMIT currentChanged(m_current);
    Q_EMIT dataChanged();
    Q_EMIT stateChanged(m_state);
}

// A change in progress is dropped, not stored; a caller that wants it kept has to post first.
void TableCursor::close()
{
    if (!isActive())
        return;
    joinPrefetch(); // its rows belong to the rows closed
    ++m_generation;
    m_rows.clear();
    m_more = false;
    m_current = -1;
    m_state = State::Inactive;
    m_modified = false;
    m_backup = {};
    m_shownKey.clear();
    Q_EMIT rowsReset();
    Q_EMIT currentChanged(-1);
    Q_EMIT stateChanged(m_state);
    Q_EMIT dataChanged();
}

void TableCursor::refresh()
{
    requireActive();
    // When the pending change cannot be stored this throws, and the rows in hand and the typed
    // values stay.
    checkBrowseMode();
    reread(m_current >= 0 ? m_rows[m_current].rowid : 0);
}

void TableCursor::setState(State s)
{
    if (s == m_state)
        return;
    m_state = s;
    Q_EMIT stateChanged(s);
}

// Does not settle a pending change itself: callers run checkBrowseMode() first, or an edited row
// would be left behind.
void TableCursor::setCurrent(int index)
{
    if (index == m_current)
        return;
    m_current = index;
    Q_EMIT currentChanged(index);
    Q_EMIT dataChanged();
}

// Run before the cursor leaves a row. A changed row is stored, and a refusal throws, which stops
// the move; an untouched one is cancelled, so an insert with nothing typed leaves no blank row.
void TableCursor::checkBrowseMode()
{
    if (!isEditing())
        return;
    if (m_modified)
        post();
    else
        cancel();
}

bool TableCursor::first()
{
    requireActive();
    checkBrowseMode();
    if (isEmpty())
        return false;
    setCurrent(0);
    return true;
}

bool TableCursor::last()
{
    requireActive();
    checkBrowseMode();
    if (isEmpty())
        return false;
    setCurrent(rowCount() - 1);
    return true;
}

bool TableCursor::next()
{
    requireActive();
    checkBrowseMode();
    // The order of the tests matters: rowCount() reads the rest of the table, so it is asked only
    // at the last row in hand.
    if (m_current + 1 >= fetchedCount() && m_current + 1 >= rowCount())
        return false;
    setCurrent(m_current + 1);
    return true;
}

bool TableCursor::prior()
{
    requireActive();
    checkBrowseMode();
    if (m_current <= 0)
        return false;
    setCurrent(m_current - 1);
    return true;
}

bool TableCursor::moveTo(int index)
{
    requireActive();
    if (index < 0 || (index >= fetchedCount() && index >= rowCount()))
        return false;
    // Selecting the row that is already current leaves its pending change open.
    if (index == m_current)
        return true;
    // Storing or dropping the pending row can shift the others: aim at the row, not the index.
    // Only the current row can be unsaved, so the target has a rowid.
    const qint64 target = m_rows[index].rowid;
    checkBrowseMode();
    const int now = indexOfRowid(target);
    if (now < 0)
        return false;
    setCurrent(now);
    return true;
}

int TableCursor::find(const QStringList& fields, const QVariantList& values,
                      bool caseInsensitive) const
{
    const QList<int> rows = matchingRows(fields, values, caseInsensitive, true);
    return rows.isEmpty() ? -1 : rows.constFirst();
}

QList<int> TableCursor::findAll(const QStringList& fields, const QVariantList& values,
                                bool caseInsensitive) const
{
    return matchingRows(fields, values, caseInsensitive, false);
}

QList<int> TableCursor::matchingRows(const QStringList& fields, const QVariantList& values,
                                     bool caseInsensitive, bool firstOnly) const
{
    if (fields.size() != values.size())
        throw Error(m_table + QStringLiteral(": locate needs one value per field"));
    ensureAll();
    QList<int> columns;
    QVariantList wanted;
    for (int i = 0; i < fields.size(); ++i) {
        columns << indexOf(fields.at(i));
        wanted << normalised(m_fields.at(columns.last()), values.at(i));
    }
    const auto matches = [&](int row) {
        for (int i = 0; i < columns.size(); ++i) {
            const FieldDef& def = m_fields.at(columns.at(i));
            const QVariant& have = m_rows[row].values.at(columns.at(i));
            bool match = false;
            if (caseInsensitive && (def.type == FieldType::Text || def.type == FieldType::Memo) &&
                !isNull(have) && !isNull(wanted.at(i)))
                match = have.toString().compare(wanted.at(i).toString(), Qt::CaseInsensitive) == 0;
            else
                match = sameValue(have, wanted.at(i));
            if (!match)
                return false;
        }
        return true;
    };
    QList<int> found;
    // Searched by the order's first field, the rows that can match stand together: binary
    // searches find them (one for each way of writing the text in upper and lower case).
    if (const std::optional<QStringList> spellings =
            orderedSpellings(columns, wanted, caseInsensitive)) {
        for (const QString& spelling : *spellings) {
            for (int row = firstWithKey(spelling); row < fetchedCount() && hasKey(row, spelling);
                 ++row) {
                if (!matches(row))
                    continue;
                found << row;
                if (firstOnly)
                    break;
            }
        }
        std::sort(found.begin(), found.end());
        if (firstOnly && found.size() > 1)
            found.resize(1);
        return found;
    }
    for (int row = 0; row < fetchedCount(); ++row) {
        if (!matches(row))
            continue;
        found << row;
        if (firstOnly)
            break;
    }
    return found;
}

std::optional<QStringList> TableCursor::orderedSpellings(const QList<int>& columns,
                                                         const QVariantList& wanted,
                                                         bool caseInsensitive) const
{
    // Only while every row stands in its place: a row being edited or inserted may not.
    if (m_order.isEmpty() || columns.isEmpty() || isEditing() || m_order.constFirst().descending ||
        columns.constFirst() != m_orderIndex.constFirst() || isNull(wanted.constFirst()))
        return std::nullopt;
    const FieldType type = m_fields.at(columns.constFirst()).type;
    if (type != FieldType::Text && type != FieldType::Memo)
        return std::nullopt;
    const QString text = wanted.constFirst().toString();
    if (!caseInsensitive)
        return QStringList{text};
    return caseSpellings(text);
}

int TableCursor::firstWithKey(const QString& key) const
{
    const int field = m_orderIndex.constFirst();
    int lo = 0;
    int hi = fetchedCount();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        const QVariant& v = m_rows[mid].values.at(field);
        // As compareValues orders texts: null first, then by code unit.
        if (isNull(v) || QString::compare(v.toString(), key, Qt::CaseSensitive) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

bool TableCursor::hasKey(int row, const QString& key) const
{
    const QVariant& v = m_rows[row].values.at(m_orderIndex.constFirst());
    return !isNull(v) && v.toString() == key;
}

bool TableCursor::locate(const QStringList& fields, const QVariantList& values,
                         bool caseInsensitive)
{
    requireActive();
    checkBrowseMode();
    // A failed search leaves the current row where it was, though a pending change has been
    // settled by now.
    const int row = find(fields, values, caseInsensitive);
    if (row < 0)
        return false;
    setCurrent(row);
    return true;
}

// The name is checked first, so an unknown one throws even when there is no current row; without a
// row the value is invalid.
QVariant TableCursor::value(const QString& name) const
{
    const int i = indexOf(name);
    if (m_current < 0 || m_current >= fetchedCount())
        return {};
    return m_rows[m_current].values.at(i);
}

QVariant TableCursor::valueAt(int row, const QString& name) const
{
    const int i = indexOf(name);
    if (row < 0 || (row >= fetchedCount() && row >= rowCount()))
        return {};
    return m_rows[row].values.at(i);
}

QString TableCursor::fitted(const QString& field, const QString& text) const
{
    return fitToLength(text, this->field(field).length);
}

void TableCursor::edit()
{
    requireActive();
    if (isEditing())
        return;
    // With no row to edit, editing starts a new one instead.
    if (isEmpty()) {
        append();
        return;
    }
    // The whole row is copied, for cancel() to put back.
    m_backup = m_rows[m_current];
    m_modified = false;
    setState(State::Edit);
    Q_EMIT afterEdit();
}

void TableCursor::insert()
{
    insertRow(false);
}

void TableCursor::append()
{
    insertRow(true);
}

// Adds an unsaved row, whose rowid stays 0 until writeRow() stores it, and fills in the master's
// link values. Its place, before the current row or at the end, is provisional: postRow() moves it
// to its sorted one.
void TableCursor::insertRow(bool atEnd)
{
    requireActive();
    checkBrowseMode();
    Row row;
    row.values.resize(m_fields.size());
    if (m_master) {
        const QVariantList key = masterKey();
        for (int i = 0; i < key.size(); ++i) {
            const int f = fieldIndex(m_linkFields.at(i));
            if (f >= 0)
                row.values[f] = normalised(m_fields.at(f), key.at(i));
        }
    }
    // rowCount() brings in any rows not read yet, so an appended row really comes last.
    const int pos = atEnd || m_current < 0 ? rowCount() : m_current;
    m_rows.insert(m_rows.begin() + pos, std::move(row));
    m_backup = {};
    m_modified = false; // the link values alone are no change of the operator's
    m_current = pos;
    m_state = State::Insert;
    Q_EMIT rowInserted(pos);
    Q_EMIT currentChanged(pos);
    Q_EMIT stateChanged(m_state);
    Q_EMIT dataChanged();
}

void TableCursor::setValue(const QString& name, const QVariant& value)
{
    const int i = indexOf(name);
    if (!isEditing())
        throw Error(m_table + QStringLiteral(": cannot change '") + name +
                    QStringLiteral("' of a row that is not being edited or inserted"));
    const QVariant v = normalised(m_fields.at(i), value);
    // The reference is used only before the signals go out, since a handler may change m_rows and
    // leave it dangling.
    QVariant& slot = m_rows[m_current].values[i];
    // Setting the same value is no change: m_modified stays as it was, so checkBrowseMode() can
    // still cancel an untouched row.
    if (sameValue(slot, v))
        return;
    slot = v;
    m_modified = true;
    Q_EMIT rowUpdated(m_current);
    Q_EMIT dataChanged();
    // Last, because a handler may store the row at once (a ticked check box), which moves it.
    Q_EMIT fieldChanged(m_fields.at(i).name);
}

QString TableCursor::problemOf(const Row& row) const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        const FieldDef& def = m_fields.at(i);
        const QVariant& v = row.values.at(i);
        const bool isText = def.type == FieldType::Text || def.type == FieldType::Memo;
        // A blank call sign is as missing as no call sign at all.
        if (def.required && (isNull(v) || (isText && v.toString().isEmpty())))
            return QStringLiteral("Field '") + label(def) + QStringLiteral("' must have a value");
        if (!isNull(v) && exceedsLength(def, v.toString()))
            return label(def) + QStringLiteral(" is longer than ") + QString::number(def.length) +
                   QStringLiteral(" characters");
        // A row stored before the rule keeps its call sign while another field is changed.
        const bool unchanged = row.rowid != 0 && m_backup.rowid == row.rowid &&
                               i < m_backup.values.size() && sameValue(m_backup.values.at(i), v);
        if (def.callsign && !unchanged)
            if (QString refusal = callsignRefusal(v.toString()); !refusal.isEmpty())
                return refusal;
    }
    return {};
}

void TableCursor::validate(const Row& row) const
{
    if (const QString problem = problemOf(row); !problem.isEmpty())
        throw DbError(problem);
}

bool TableCursor::writeRow(Row& row)
{
    RowStore& store = openStore();
    ++m_generation;
    if (row.rowid != 0) {
        store.update(m_table, m_fields, row.rowid, row.values);
        return true;
    }
    const std::optional<qint64> rowid = store.insert(m_table, m_fields, row.values);
    if (!rowid)
        return false;
    row.rowid = *rowid;
    return true;
}

TableCursor::PostResult TableCursor::post()
{
    return postRow(false, nullptr);
}

QString TableCursor::tryPost()
{
    QString refusal;
    if (postRow(true, &refusal) == PostResult::Duplicate)
        return QStringLiteral("Duplicate entry ignored");
    return refusal;
}

TableCursor::PostResult TableCursor::postRow(bool refusalAsText, QString* refusal)
{
    // A hook or field-change handler that posts while this post runs asks for what is
    // already under way.
    if (m_posting)
        return PostResult::Settled;
    requireActive();
    requireEditing("post");

    m_posting = true;
    try {
        for (const PostHook& hook : m_beforePost) {
            if (!hook(*this)) {
                m_posting = false;
                cancel();
                return PostResult::Settled;
            }
            if (!isEditing()) { // the hook settled the row itself
                m_posting = false;
                return PostResult::Settled;
            }
        }
        if (refusalAsText) {
            if (QString problem = problemOf(m_rows[m_current]); !problem.isEmpty()) {
                m_posting = false;
                *refusal = std::move(problem);
                return PostResult::Settled;
            }
        }
        validate(m_rows[m_current]);
        // On failure nothing below has run: the row stays in edit or insert mode with every
        // value typed.
        if (!writeRow(m_rows[m_current])) {
            m_posting = false;
            cancel();
            return PostResult::Duplicate;
        }
    } catch (...) {
        m_posting = false;
        throw;
    }
    m_posting = false;
    const bool added = m_state == State::Insert;
    const Row written = m_rows[m_current];

    int from = m_current;
    int to = sortedPosition(m_rows[from], from);
    if (m_more && to >= fetchedCount() - 1) {
        // After every row read so far: its place may lie among those not read yet.
        fetchMore();
        from = m_current;
        to = sortedPosition(m_rows[from], from);
    }
    if (to != from) {
        Row row = std::move(m_rows[from]);
        m_rows.erase(m_rows.begin() + from);
        m_rows.insert(m_rows.begin() + to, std::move(row));
    }
    m_current = to;
    m_state = State::Browse;
    m_modified = false;
    m_backup = {};
    if (to != from) {
        Q_EMIT rowMoved(from, to);
        Q_EMIT currentChanged(to);
    }
    Q_EMIT stateChanged(m_state);
    Q_EMIT dataChanged();
    Q_EMIT rowWritten(written, added);
    Q_EMIT afterPost();
    applyWaitingChanges();
    return PostResult::Stored;
}

void TableCursor::cancel()
{
    if (!isEditing())
        return;
    m_modified = false;
    if (m_state == State::Edit) {
        m_rows[m_current] = std::move(m_backup);
        m_backup = {};
        m_state = State::Browse;
        Q_EMIT rowUpdated(m_current);
        Q_EMIT stateChanged(m_state);
        Q_EMIT dataChanged();
        applyWaitingChanges();
        return;
    }
    const int pos = m_current;
    m_rows.erase(m_rows.begin() + pos);
    m_current = m_rows.empty() ? -1 : std::min(pos, fetchedCount() - 1);
    m_state = State::Browse;
    Q_EMIT rowRemoved(pos);
    Q_EMIT currentChanged(m_current);
    Q_EMIT stateChanged(m_state);
    Q_EMIT dataChanged();
    applyWaitingChanges();
}

void TableCursor::remove()
{
    requireActive();
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (isEmpty())
        throw DbError(m_table + QStringLiteral(": there is no row to delete"));
    RowStore& store = openStore();

    const int pos = m_current;
    ++m_generation;
    store.remove(m_table, m_rows[pos].rowid);

    // A change in progress dies with its row.
    const bool wasEditing = m_state == State::Edit;
    // What was stored, not an edit that dies with the row.
    const Row gone = wasEditing ? m_backup : m_rows[pos];
    m_state = State::Browse;
    m_modified = false;
    m_backup = {};
    m_rows.erase(m_rows.begin() + pos);
    m_current = m_rows.empty() ? -1 : std::min(pos, fetchedCount() - 1);
    Q_EMIT rowRemoved(pos);
    Q_EMIT currentChanged(m_current);
    if (wasEditing)
        Q_EMIT stateChanged(m_state);
    Q_EMIT dataChanged();
    Q_EMIT rowDeleted(gone);
    Q_EMIT afterDelete();
    applyWaitingChanges();
}

void TableCursor::takeChangeFromElsewhere(qint64 rowid)
{
    takeChangeFromElsewhere(ChangeFromElsewhere{rowid, ChangeFromElsewhere::Known::Nothing, {}});
}

void TableCursor::takeChangeFromElsewhere(ChangeFromElsewhere change)
{
    if (!isActive() || change.rowid <= 0)
        return;
    if (change.known == ChangeFromElsewhere::Known::Row) {
        if (change.values.size() != m_fields.size()) {
            change.known = ChangeFromElsewhere::Known::Nothing;
            change.values.clear();
        }
        for (int i = 0; i < change.values.size(); ++i)
            change.values[i] = normalised(m_fields.at(i), change.values.at(i));
    }
    // A row this cursor neither holds nor shows: nothing to do, and nothing to read.
    const bool untouched =
        indexOfRowid(change.rowid) < 0 && (change.known == ChangeFromElsewhere::Known::Gone ||
                                           (change.known == ChangeFromElsewhere::Known::Row &&
                                            !belongsToShownKey(Row{change.rowid, change.values})));
    if (isEditing() || m_posting) {
        // The row being edited here is stored before the change is taken: what the change
        // told of it is older than that, and it is read again then.
        if (change.known == ChangeFromElsewhere::Known::Row && m_current >= 0 &&
            m_rows[m_current].rowid == change.rowid) {
            change.known = ChangeFromElsewhere::Known::Nothing;
            change.values.clear();
        }
        // One waiting change a row, the newest: what the row became.
        const auto same = std::find_if(
            m_waitingChanges.begin(), m_waitingChanges.end(),
            [&](const ChangeFromElsewhere& waiting) { return waiting.rowid == change.rowid; });
        if (same != m_waitingChanges.end())
            *same = std::move(change);
        else if (!untouched)
            m_waitingChanges.push_back(std::move(change));
        return;
    }
    if (!untouched)
        applyChangeFromElsewhere(change);
}

void TableCursor::applyWaitingChanges()
{
    if (m_posting || isEditing() || !isActive())
        return;
    if (m_resyncWaiting) {
        applyResync(); // takes in the single changes too
        return;
    }
    while (!m_waitingChanges.empty()) {
        const ChangeFromElsewhere change = std::move(m_waitingChanges.front());
        m_waitingChanges.erase(m_waitingChanges.begin());
        applyChangeFromElsewhere(change);
    }
}

bool TableCursor::belongsToShownKey(const Row& row) const
{
    if (!m_master)
        return true;
    if (m_shownKey.isEmpty())
        return false;
    for (int i = 0; i < m_linkFields.size() && i < m_shownKey.size(); ++i) {
        const int f = indexOf(m_linkFields.at(i));
        if (!sameValue(row.values.at(f), normalised(m_fields.at(f), m_shownKey.at(i))))
            return false;
    }
    return true;
}

void TableCursor::resync()
{
    if (!isActive())
        return;
    if (isEditing() || m_posting) {
        m_resyncWaiting = true;
        return;
    }
    applyResync();
}

void TableCursor::applyResync()
{
    m_resyncWaiting = false;
    m_waitingChanges.clear();
    // A detail reads its master's rows; when the master moved meanwhile, it follows it anew.
    if (m_master && masterKey() != m_shownKey) {
        reread(0);
        return;
    }
    std::vector<Row> fresh;
    bool more = false;
    if (!m_master || !m_shownKey.isEmpty())
        fresh = selectRows(m_shownKey, m_more ? std::max(fetchedCount(), m_fetchSize) : 0, &more);
    // Rows a helper is reading now are older than these.
    ++m_generation;
    const qint64 currentRowid = m_current >= 0 ? m_rows[m_current].rowid : 0;
    const int oldCurrent = m_current;

    // Rows gone first, from the bottom, so that each index told is still right.
    std::vector<qint64> keep;
    keep.reserve(fresh.size());
    for (const Row& r : fresh)
        keep.push_back(r.rowid);
    std::sort(keep.begin(), keep.end());
    for (int i = fetchedCount() - 1; i >= 0; --i) {
        if (!std::binary_search(keep.begin(), keep.end(), m_rows[i].rowid)) {
            m_rows.erase(m_rows.begin() + i);
            Q_EMIT rowRemoved(i);
        }
    }
    // Then each place in the new order: the row already there, one moved up to it, or a new
    // one.
    for (int i = 0; i < static_cast<int>(fresh.size()); ++i) {
        Row& want = fresh[static_cast<std::size_t>(i)];
        if (i < fetchedCount() && m_rows[i].rowid == want.rowid) {
            if (m_rows[i].values != want.values) {
                m_rows[i].values = std::move(want.values);
                Q_EMIT rowUpdated(i);
            }
            continue;
        }
        const int from = indexOfRowid(want.rowid);
        if (from >= 0) {
            Row row = std::move(m_rows[from]);
            m_rows.erase(m_rows.begin() + from);
            const bool changed = row.values != want.values;
            row.values = std::move(want.values);
            m_rows.insert(m_rows.begin() + i, std::move(row));
            Q_EMIT rowMoved(from, i);
            if (changed)
                Q_EMIT rowUpdated(i);
        } else {
            m_rows.insert(m_rows.begin() + i, std::move(want));
            Q_EMIT rowInserted(i);
        }
    }
    m_more = more;
    const int kept = currentRowid != 0 ? indexOfRowid(currentRowid) : -1;
    m_current = kept >= 0
                    ? kept
                    : (m_rows.empty() ? -1 : std::min(std::max(oldCurrent, 0), fetchedCount() - 1));
    if (m_current != oldCurrent || (currentRowid != 0 && kept < 0))
        Q_EMIT currentChanged(m_current);
    Q_EMIT dataChanged();
}

void TableCursor::renumber(qint64 from, qint64 to)
{
    for (ChangeFromElsewhere& waiting : m_waitingChanges)
        if (waiting.rowid == from)
            waiting.rowid = to;
    const int at = indexOfRowid(from);
    if (at < 0)
        return;
    m_rows[at].rowid = to;
    const int dest = sortedPosition(m_rows[at], at);
    if (dest == at)
        return;
    const int current = m_current;
    Row row = std::move(m_rows[at]);
    m_rows.erase(m_rows.begin() + at);
    m_rows.insert(m_rows.begin() + dest, std::move(row));
    if (current == at)
        m_current = dest;
    else if (at < current && dest >= current)
        --m_current;
    else if (at > current && dest <= current)
        ++m_current;
    Q_EMIT rowMoved(at, dest);
    if (m_current != current)
        Q_EMIT currentChanged(m_current);
    Q_EMIT dataChanged();
}

void TableCursor::applyChangeFromElsewhere(const ChangeFromElsewhere& change)
{
    const qint64 rowid = change.rowid;
    std::optional<Row> stored;
    switch (change.known) {
    case ChangeFromElsewhere::Known::Nothing:
        stored = openStore().selectRow(rowQuery(), rowid);
        if (stored)
            for (int i = 0; i < stored->values.size(); ++i)
                stored->values[i] = normalised(m_fields.at(i), stored->values.at(i));
        break;
    case ChangeFromElsewhere::Known::Row:
        stored = Row{rowid, change.values};
        break;
    case ChangeFromElsewhere::Known::Gone:
        break;
    }
    if (stored && !belongsToShownKey(*stored))
        stored.reset();
    // Rows a helper read before this change lack it.
    ++m_generation;
    const int at = indexOfRowid(rowid);
    // Its place among the other rows read, found once: a scan of them all.
    const int to = stored ? sortedPosition(*stored, at) : -1;
    // A row that sorts after every row read, while rows are still to be read, belongs with
    // them.
    if (stored && m_more && to == fetchedCount() - (at >= 0 ? 1 : 0))
        stored.reset();
    if (at < 0 && !stored)
        return;

    const int current = m_current;
    if (at >= 0 && stored) {
        m_rows[at].values = std::move(stored->values);
        if (to != at) {
            Row row = std::move(m_rows[at]);
            m_rows.erase(m_rows.begin() + at);
            m_rows.insert(m_rows.begin() + to, std::move(row));
            if (current == at)
                m_current = to;
            else if (at < current && to >= current)
                --m_current;
            else if (at > current && to <= current)
                ++m_current;
            Q_EMIT rowMoved(at, to);
        }
        Q_EMIT rowUpdated(to);
    } else if (at >= 0) {
        // stored is empty here: the row is gone, or no longer one this cursor shows.
        m_rows.erase(m_rows.begin() + at);
        if (at < current || (at == current && at >= fetchedCount()))
            --m_current;
        Q_EMIT rowRemoved(at);
    } else {
        m_rows.insert(m_rows.begin() + to, std::move(*stored));
        if (current < 0 || to <= current)
            ++m_current;
        Q_EMIT rowInserted(to);
    }
    // The current row gone is a move too, though its index may be the same.
    if (m_current != current || (at == current && at >= 0 && !stored))
        Q_EMIT currentChanged(m_current);
    Q_EMIT dataChanged();
}

} // namespace vandrel::data
