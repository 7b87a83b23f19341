#include "gui/session/quicksearchbox.h"

#include "core/data/peoplemodel.h"
#include "core/session/checkinentry.h"

#include <QAbstractProxyModel>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>
#include <numeric>

namespace vandrel::gui {

namespace {

// The roster's people shown as one item each, call sign "=" name, the person's key in
// PeopleModel::KeyRole.
class RosterItems final : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    // The combo box asks about the invalid index too; the roster table answers only for rows.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        if (index.column() == 0 && (role == Qt::DisplayRole || role == Qt::EditRole))
            return itemText(index.row());
        return QIdentityProxyModel::data(index, role);
    }

    // Searching (the box's findText) looks at the items, not at the call signs alone.
    QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits,
                          Qt::MatchFlags flags) const override
    {
        return QAbstractItemModel::match(start, role, value, hits, flags); // NOLINT
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? QIdentityProxyModel::flags(index) : Qt::NoItemFlags;
    }

    QString itemText(int row) const
    {
        return sourceModel()->index(row, 0).data(data::PeopleModel::SearchRole).toString();
    }
};

// The text case-folded, then as it is: plain comparison of these keys orders the items as
// quickSearchLess does, without folding the case again for every comparison.
QString sortKey(const QString& text)
{
    return text.toCaseFolded() + QChar(0) + text;
}

} // namespace

// The roster items in the order of their text. The roster's own order (call sign, then age)
// would put W1AW before W1AW/4 and complete one call sign to its older entry.
//
// It keeps its own order of the roster's rows and follows each change of the roster one row
// at a time: a new person goes in at its place by a binary search, a person whose item
// changed moves to its new place, and a row that moves in the roster (a person stored into
// its place in call-sign order) only changes its number, never the order of the list. A
// sorting proxy would sort the whole roster again for every person stored during a net.
class QuickSearchBox::SortedItems final : public QAbstractProxyModel
{
public:
    SortedItems(RosterItems* roster, QObject* parent) : QAbstractProxyModel(parent)
    {
        QAbstractProxyModel::setSourceModel(roster);
        connect(roster, &QAbstractItemModel::modelAboutToBeReset, this,
                [this] { beginResetModel(); });
        connect(roster, &QAbstractItemModel::modelReset, this, [this] {
            rebuild();
            endResetModel();
        });
        connect(roster, &QAbstractItemModel::layoutAboutToBeChanged, this,
                &SortedItems::layoutAboutToChange);
        connect(roster, &QAbstractItemModel::layoutChanged, this, &SortedItems::layoutChangedNow);
        connect(roster, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex&, int first, int last) { rowsIn(first, last); });
        connect(roster, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                [this](const QModelIndex&, int first, int last) { rowsOut(first, last); });
        connect(roster, &QAbstractItemModel::rowsRemoved, this,
                [this](const QModelIndex&, int first, int last) { renumberRemoved(first, last); });
        connect(roster, &QAbstractItemModel::rowsMoved, this,
                [this](const QModelIndex&, int first, int last, const QModelIndex&, int to) {
                    renumberMoved(first, last, to);
                });
        connect(roster, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& from, const QModelIndex& to) {
                    changed(from.row(), to.row());
                });
        rebuild();
    }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override
    {
        if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 ||
            column >= columnCount())
            return {};
        return createIndex(row, column);
    }
    QModelIndex parent(const QModelIndex&) const override { return {}; }
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_order.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : sourceModel()->columnCount();
    }
    bool hasChildren(const QModelIndex& parent = {}) const override
    {
        return !parent.isValid() && !m_order.empty();
    }
    QModelIndex mapToSource(const QModelIndex& proxy) const override
    {
        if (!proxy.isValid() || proxy.row() >= rowCount())
            return {};
        return sourceModel()->index(m_order[std::size_t(proxy.row())], proxy.column());
    }
    QModelIndex mapFromSource(const QModelIndex& source) const override
    {
        if (!source.isValid())
            return {};
        const int row = placeOf(source.row());
        return row < 0 ? QModelIndex() : index(row, source.column());
    }
    // Searching (the box's findText) looks at the items, not at the call signs alone.
    QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits,
                          Qt::MatchFlags flags) const override
    {
        return QAbstractItemModel::match(start, role, value, hits, flags); // NOLINT
    }

    // The first row whose case-folded item starts with folded (the text case-folded), or -1.
    int firstStartingWith(const QString& folded) const
    {
        const auto it = std::lower_bound(
            m_order.begin(), m_order.end(), folded,
            [this](int source, const QString& key) { return keyOf(source) < key; });
        if (it == m_order.end() || !keyOf(*it).startsWith(folded))
            return -1;
        return int(it - m_order.begin());
    }

private:
    const RosterItems* roster() const { return static_cast<const RosterItems*>(sourceModel()); }
    const QString& keyOf(int source) const { return m_keys[std::size_t(source)]; }

    // The row after every row whose key sorts before or with key.
    int placeFor(const QString& key) const
    {
        return int(
            std::upper_bound(m_order.begin(), m_order.end(), key,
                             [this](const QString& k, int source) { return k < keyOf(source); }) -
            m_order.begin());
    }

    int placeOf(int source) const
    {
        if (m_placesStale) {
            m_places.assign(m_keys.size(), -1);
            for (std::size_t i = 0; i < m_order.size(); ++i)
                m_places[std::size_t(m_order[i])] = int(i);
            m_placesStale = false;
        }
        return source >= 0 && source < int(m_places.size()) ? m_places[std::size_t(source)] : -1;
    }

    void rebuild()
    {
        const int rows = roster()->rowCount();
        m_keys.clear();
        m_keys.reserve(std::size_t(rows));
        for (int row = 0; row < rows; ++row)
            m_keys.push_back(sortKey(roster()->itemText(row)));
        m_order.resize(std::size_t(rows));
        std::iota(m_order.begin(), m_order.end(), 0);
        std::stable_sort(m_order.begin(), m_order.end(),
                         [this](int a, int b) { return keyOf(a) < keyOf(b); });
        m_placesStale = true;
    }

    void layoutAboutToChange()
    {
        Q_EMIT layoutAboutToBeChanged();
        m_layoutFrom = persistentIndexList();
        m_layoutSources.clear();
        for (const QModelIndex& i : std::as_const(m_layoutFrom))
            m_layoutSources << QPersistentModelIndex(mapToSource(i));
    }

    void layoutChangedNow()
    {
        rebuild();
        QModelIndexList to;
        for (const QPersistentModelIndex& source : std::as_const(m_layoutSources))
            to << mapFromSource(source);
        changePersistentIndexList(m_layoutFrom, to);
        m_layoutFrom.clear();
        m_layoutSources.clear();
        Q_EMIT layoutChanged();
    }

    void rowsIn(int first, int last)
    {
        const int count = last - first + 1;
        for (int& source : m_order)
            if (source >= first)
                source += count;
        std::vector<QString> keys;
        for (int row = first; row <= last; ++row)
            keys.push_back(sortKey(roster()->itemText(row)));
        m_keys.insert(m_keys.begin() + first, keys.begin(), keys.end());
        m_placesStale = true;
        // In the order of their keys, each run of new rows that lands in one place goes in
        // at once (rows read in later come in call-sign order, mostly after all others).
        std::vector<int> added(static_cast<std::size_t>(count));
        std::iota(added.begin(), added.end(), first);
        std::stable_sort(added.begin(), added.end(),
                         [this](int a, int b) { return keyOf(a) < keyOf(b); });
        for (std::size_t i = 0; i < added.size();) {
            const int at = placeFor(keyOf(added[i]));
            std::size_t end = i + 1;
            while (end < added.size() && (at == int(m_order.size()) ||
                                          keyOf(added[end]) < keyOf(m_order[std::size_t(at)]))) {
                ++end;
            }
            beginInsertRows({}, at, at + int(end - i) - 1);
            m_order.insert(m_order.begin() + at, added.begin() + qsizetype(i),
                           added.begin() + qsizetype(end));
            m_placesStale = true;
            endInsertRows();
            i = end;
        }
    }

    void rowsOut(int first, int last)
    {
        for (int source = last; source >= first; --source) {
            const int row = placeOf(source);
            if (row < 0)
                continue;
            beginRemoveRows({}, row, row);
            m_order.erase(m_order.begin() + row);
            m_placesStale = true;
            endRemoveRows();
        }
    }

    void renumberRemoved(int first, int last)
    {
        const int count = last - first + 1;
        for (int& source : m_order)
            if (source > last)
                source -= count;
        m_keys.erase(m_keys.begin() + first, m_keys.begin() + last + 1);
        m_placesStale = true;
    }

    // The roster moved rows first..last before row to: the list keeps its order, the rows
    // their texts; only their numbers in the roster change.
    void renumberMoved(int first, int last, int to)
    {
        const int count = last - first + 1;
        const int dest = to > last ? to - count : to;
        const auto moved = [&](int source) {
            if (source >= first && source <= last)
                return dest + (source - first);
            if (to > last && source > last && source < to)
                return source - count;
            if (to < first && source >= to && source < first)
                return source + count;
            return source;
        };
        std::vector<QString> keys(m_keys.size());
        for (std::size_t source = 0; source < m_keys.size(); ++source)
            keys[std::size_t(moved(int(source)))] = std::move(m_keys[source]);
        m_keys = std::move(keys);
        for (int& source : m_order)
            source = moved(source);
        m_placesStale = true;
    }

    void changed(int first, int last)
    {
        for (int source = first; source <= last && source < int(m_keys.size()); ++source) {
            QString key = sortKey(roster()->itemText(source));
            const int row = placeOf(source);
            if (row < 0)
                continue;
            if (key != keyOf(source)) {
                m_keys[std::size_t(source)] = std::move(key);
                // Its place among the others, counted without it.
                m_order.erase(m_order.begin() + row);
                const int at = placeFor(keyOf(source));
                m_order.insert(m_order.begin() + row, source);
                if (at != row) {
                    beginMoveRows({}, row, row, {}, at > row ? at + 1 : at);
                    m_order.erase(m_order.begin() + row);
                    m_order.insert(m_order.begin() + at, source);
                    m_placesStale = true;
                    endMoveRows();
                }
            }
            const int now = placeOf(source);
            Q_EMIT dataChanged(index(now, 0), index(now, columnCount() - 1));
        }
    }

    std::vector<QString> m_keys;       // the sort key of each roster row, by roster row
    std::vector<int> m_order;          // the roster row of each row of the list
    mutable std::vector<int> m_places; // the list row of each roster row, when not stale
    mutable bool m_placesStale = true;
    QModelIndexList m_layoutFrom;
    QList<QPersistentModelIndex> m_layoutSources;
};

QuickSearchBox::QuickSearchBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // Without a placeholder of its own the box makes its first item current when an empty
    // roster gets rows (another station adding the first person), and Enter would then check
    // that person in unasked.
    setPlaceholderText(QStringLiteral("Quick Search"));
    // Sizing the box to its items would read every item of a big roster at the first show;
    // the box's width comes from its column anyway.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(20);
    // Completion is done here, to the first item in list order, as the operator expects.
    setCompleter(nullptr);
    lineEdit()->installEventFilter(this);
    connect(lineEdit(), &QLineEdit::textEdited, this, &QuickSearchBox::complete);
}

void QuickSearchBox::setRoster(data::PeopleModel& people)
{
    m_people = &people;
    auto* roster = new RosterItems(this);
    roster->setSourceModel(&people);
    auto* items = new SortedItems(roster, this);
    setModel(items);
    // The texts are kept for completion and follow each change of the list; only a list
    // made again is read again.
    const auto stale = [this] {
        m_itemsValid = false;
    };
    const auto textAt = [items, this](int row) {
        return items->index(row, modelColumn()).data().toString();
    };
    connect(items, &QAbstractItemModel::modelReset, this, stale);
    connect(items, &QAbstractItemModel::layoutChanged, this, stale);
    connect(items, &QAbstractItemModel::rowsInserted, this,
            [this, textAt](const QModelIndex&, int first, int last) {
                if (!m_itemsValid)
                    return;
                QStringList added;
                for (int row = first; row <= last; ++row)
                    added << textAt(row);
                m_items.insert(first, added.size(), QString());
                for (int i = 0; i < added.size(); ++i)
                    m_items[first + i] = added.at(i);
            });
    connect(items, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int first, int last) {
                if (m_itemsValid)
                    m_items.remove(first, last - first + 1);
            });
    connect(items, &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int first, int last, const QModelIndex&, int to) {
                if (!m_itemsValid)
                    return;
                const int count = last - first + 1;
                const QStringList moved = m_items.mid(first, count);
                m_items.remove(first, count);
                const int dest = to > last ? to - count : to;
                for (int i = 0; i < count; ++i)
                    m_items.insert(dest + i, moved.at(i));
            });
    connect(items, &QAbstractItemModel::dataChanged, this,
            [this, textAt](const QModelIndex& from, const QModelIndex& to) {
                if (!m_itemsValid)
                    return;
                for (int row = from.row(); row <= to.row() && row < m_items.size(); ++row)
                    m_items[row] = textAt(row);
            });
    m_itemsValid = false;
}

void QuickSearchBox::restart()
{
    setCurrentIndex(-1);
    clearEditText();
}

void QuickSearchBox::prepare()
{
    allItems();
}

QStringList QuickSearchBox::items()
{
    return allItems();
}

const QStringList& QuickSearchBox::allItems()
{
    if (m_itemsValid)
        return m_items;
    QAbstractItemModel* list = model();
    while (list->canFetchMore({}))
        list->fetchMore({});
    m_items.clear();
    const int rows = list->rowCount();
    m_items.reserve(rows);
    for (int i = 0; i < rows; ++i)
        m_items << list->index(i, modelColumn()).data().toString();
    m_itemsValid = true;
    return m_items;
}

int QuickSearchBox::selectedRow()
{
    const QString text = currentText();
    if (text.isEmpty())
        return -1;
    // The list is in the order of the case-folded items: the first equal to the text, ignoring
    // case, is found by a binary search.
    const QStringList& items = allItems();
    const int row = sortedItems().firstStartingWith(text.toCaseFolded() + QChar(0));
    return row >= 0 && row < items.size() ? row : -1;
}

QString QuickSearchBox::selectedItem()
{
    const int row = selectedRow();
    return row >= 0 ? allItems().at(row) : QString();
}

std::optional<data::Person> QuickSearchBox::selectedPerson()
{
    const int row = selectedRow();
    if (row < 0 || !m_people)
        return std::nullopt;
    const int at =
        m_people->rowOf(model()->index(row, 0).data(data::PeopleModel::KeyRole).toLongLong());
    if (at < 0)
        return std::nullopt;
    return m_people->personAt(at);
}

QString QuickSearchBox::typedText() const
{
    const QLineEdit* edit = lineEdit();
    QString text = edit->text();
    // Completion selects what it added, up to the end; a whole selection (after refocus, or
    // an item picked from the list) is all the operator's.
    const int start = edit->selectionStart();
    if (start > 0 && edit->hasSelectedText() && start + edit->selectedText().size() == text.size())
        return text.left(start);
    return text;
}

void QuickSearchBox::complete(const QString& text)
{
    // Deleting must be able to shorten the text, so only a key that adds text completes.
    if (m_lastKeyDeletes || text.isEmpty())
        return;
    const QStringList& items = allItems();
    const int i = sortedItems().firstStartingWith(text.toCaseFolded());
    if (i < 0 || i >= items.size())
        return;
    const QString& item = items.at(i);
    const QSignalBlocker block(lineEdit());
    setCurrentIndex(i);
    lineEdit()->setText(item);
    lineEdit()->setSelection(int(text.size()), int(item.size() - text.size()));
}

const QuickSearchBox::SortedItems& QuickSearchBox::sortedItems() const
{
    return *static_cast<const SortedItems*>(model());
}

bool QuickSearchBox::takeKey(QKeyEvent* event)
{
    if (m_gate && m_gate(event))
        return true;
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (event->modifiers() & Qt::ControlModifier)
            Q_EMIT enterAsTypedPressed();
        else
            Q_EMIT enterPressed();
        return true;
    }
    m_lastKeyDeletes = key == Qt::Key_Backspace || key == Qt::Key_Delete;
    Q_EMIT keyTyped();
    return false;
}

void QuickSearchBox::keyPressEvent(QKeyEvent* event)
{
    // With the focus on the box, keys reach its edit only through here.
    if (takeKey(event))
        event->accept();
    else
        QComboBox::keyPressEvent(event);
}

bool QuickSearchBox::eventFilter(QObject* watched, QEvent* event)
{
    // Keys sent to the edit itself (accessibility tools, tests) pass here instead.
    if (watched == lineEdit() && event->type() == QEvent::KeyPress &&
        takeKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QComboBox::eventFilter(watched, event);
}

} // namespace vandrel::gui
