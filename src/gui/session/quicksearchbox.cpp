#include "gui/session/quicksearchbox.h"

#include "core/data/tablecursor.h"
#include "core/data/tablemodel.h"
#include "core/session/checkinentry.h"

#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSortFilterProxyModel>

namespace vandrel::gui {

namespace mf = data::field::members;

namespace {

// The roster's call sign and name columns shown as one item, call sign "=" name: the
// name-value pair that check-in entry splits again at the first "=".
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
        const QAbstractItemModel* source = sourceModel();
        return source->index(row, 0).data().toString() + u'=' +
               source->index(row, 1).data().toString();
    }
};

// The roster items in the order of their text. The roster's own order (call sign, then age)
// would put W1AW before W1AW/4 and complete one call sign to its older entry.
class SortedItems final : public QSortFilterProxyModel
{
public:
    SortedItems(RosterItems* roster, QObject* parent) : QSortFilterProxyModel(parent)
    {
        // Sorting compares each item many times, and a change of one person (a new one stored
        // during a net) makes the proxy sort the whole roster again: every kept key follows its
        // row, so that only the changed rows' keys are made again. Connected before the proxy's
        // own handlers, so these run first.
        const auto all = [this] {
            m_texts.clear();
        };
        connect(roster, &QAbstractItemModel::modelReset, this, all);
        connect(roster, &QAbstractItemModel::layoutChanged, this, all);
        connect(roster, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex&, int first, int last) {
                    if (first <= m_texts.size())
                        m_texts.insert(first, last - first + 1, QString());
                });
        connect(roster, &QAbstractItemModel::rowsRemoved, this,
                [this](const QModelIndex&, int first, int last) {
                    if (last < m_texts.size())
                        m_texts.remove(first, last - first + 1);
                });
        connect(roster, &QAbstractItemModel::rowsMoved, this,
                [this](const QModelIndex&, int first, int last, const QModelIndex&, int to) {
                    const int count = last - first + 1;
                    if (last >= m_texts.size() || to > m_texts.size()) {
                        m_texts.clear();
                        return;
                    }
                    const QList<QString> moved = m_texts.mid(first, count);
                    m_texts.remove(first, count);
                    const int dest = to > last ? to - count : to;
                    for (int i = 0; i < count; ++i)
                        m_texts.insert(dest + i, moved.at(i));
                });
        connect(roster, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& from, const QModelIndex& to) {
                    for (int row = from.row(); row <= to.row() && row < m_texts.size(); ++row)
                        m_texts[row] = QString();
                });
        setSourceModel(roster);
    }

    QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits,
                          Qt::MatchFlags flags) const override
    {
        return QAbstractItemModel::match(start, role, value, hits, flags); // NOLINT
    }

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override
    {
        return key(left.row()) < key(right.row());
    }

private:
    // The text case-folded, then as it is: plain comparison of these keys orders the items as
    // quickSearchLess does, without folding the case again for every comparison.
    const QString& key(int row) const
    {
        const auto* roster = static_cast<const RosterItems*>(sourceModel());
        if (m_texts.size() != roster->rowCount()) {
            m_texts.clear();
            m_texts.resize(roster->rowCount());
        }
        QString& k = m_texts[row];
        if (k.isNull()) {
            const QString text = roster->itemText(row);
            k = text.toCaseFolded() + QChar(0) + text;
        }
        return k;
    }

    mutable QList<QString> m_texts;
};

} // namespace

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

void QuickSearchBox::setRoster(data::TableCursor& members)
{
    auto* table = new data::TableModel(
        &members, {{QStringLiteral("Callsign"), mf::callsign}, {QStringLiteral("Name"), mf::name}},
        this);
    auto* roster = new RosterItems(this);
    roster->setSourceModel(table);
    auto* items = new SortedItems(roster, this);
    items->sort(0);
    setModel(items);
    // The texts are kept for completion, and made again only after the roster changed.
    const auto stale = [this] {
        m_itemsValid = false;
    };
    connect(items, &QAbstractItemModel::modelReset, this, stale);
    connect(items, &QAbstractItemModel::rowsInserted, this, stale);
    connect(items, &QAbstractItemModel::rowsRemoved, this, stale);
    connect(items, &QAbstractItemModel::rowsMoved, this, stale);
    connect(items, &QAbstractItemModel::dataChanged, this, stale);
    connect(items, &QAbstractItemModel::layoutChanged, this, stale);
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

QString QuickSearchBox::selectedItem()
{
    const QString text = currentText();
    if (text.isEmpty())
        return {};
    for (const QString& item : allItems())
        if (item.compare(text, Qt::CaseInsensitive) == 0)
            return item;
    return {};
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
    for (int i = 0; i < items.size(); ++i) {
        const QString& item = items.at(i);
        if (item.startsWith(text, Qt::CaseInsensitive)) {
            const QSignalBlocker block(lineEdit());
            setCurrentIndex(i);
            lineEdit()->setText(item);
            lineEdit()->setSelection(int(text.size()), int(item.size() - text.size()));
            return;
        }
    }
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
