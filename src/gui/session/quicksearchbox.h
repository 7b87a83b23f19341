#pragma once

#include <QComboBox>
#include <QStringList>
#include <functional>

namespace vandrel::data {
class TableCursor;
}

namespace vandrel::gui {

// The Quick Search box: an editable list of roster items ("CALL=Name"), sorted by their text.
// Typing completes the text to the first item that starts with it, ignoring case, and selects
// the completed part, so that the next key typed replaces it; Enter and Ctrl+Enter are
// reported instead of being handled.
//
// The list is a sorted view of the roster cursor, so that it follows every person stored or
// deleted by itself; a big roster is read only as far as the list is shown (or as the
// cursor's helper thread has read it), and whole when the operator first types.
class QuickSearchBox : public QComboBox
{
    Q_OBJECT

public:
    explicit QuickSearchBox(QWidget* parent = nullptr);

    // Shows the rows of the roster cursor, one item of call sign "=" Name each.
    void setRoster(data::TableCursor& members);
    // Clears the text and selects no item: an Enter that follows checks in nobody.
    void restart();
    // Reads the whole roster now (the first key typed then completes without waiting).
    void prepare();
    // The items in list order (the whole roster).
    QStringList items();
    // The roster item the text completed to (or was typed as in full), empty when none.
    QString selectedItem();
    // What the operator typed: the text without the part that completion added.
    QString typedText() const;
    // Asked first about every key typed into the box; a key it returns true for is swallowed.
    void setKeyGate(std::function<bool(const QKeyEvent*)> gate) { m_gate = std::move(gate); }

Q_SIGNALS:
    void enterPressed();
    void enterAsTypedPressed(); // Ctrl+Enter
    void keyTyped();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Reports the key; true when the box swallows it (Enter, or what the gate keeps).
    bool takeKey(QKeyEvent* event);
    void complete(const QString& text);
    const QStringList& allItems();
    class SortedItems;
    const SortedItems& sortedItems() const;

    QStringList m_items; // the texts of every item while m_itemsValid
    bool m_itemsValid = false;
    bool m_lastKeyDeletes = false;
    std::function<bool(const QKeyEvent*)> m_gate;
};

} // namespace vandrel::gui
