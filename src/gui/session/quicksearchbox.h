#pragma once

#include "core/data/records.h"

#include <QComboBox>
#include <QStringList>
#include <functional>
#include <optional>

namespace vandrel::data {
class PeopleModel;
}

namespace vandrel::gui {

// The Quick Search box: an editable list of roster items ("CALL=Name"), sorted by their text.
// Typing completes the text to the first item that starts with it, ignoring case, and selects
// the completed part, so that the next key typed replaces it; Enter and Ctrl+Enter are
// reported instead of being handled.
//
// The list is a sorted view of the roster model, so that it follows every person stored or
// deleted by itself, each item carrying the person's key: a check-in finds its person by that
// key, never by the item's text.
class QuickSearchBox : public QComboBox
{
    Q_OBJECT

public:
    explicit QuickSearchBox(QWidget* parent = nullptr);

    // Shows the people of the roster model, one item of call sign "=" Name each.
    void setRoster(data::PeopleModel& people);
    // Clears the text and selects no item: an Enter that follows checks in nobody.
    void restart();
    // Reads the whole roster now (the first key typed then completes without waiting).
    void prepare();
    // The items in list order (the whole roster).
    QStringList items();
    // The roster item the text completed to (or was typed as in full), empty when none.
    QString selectedItem();
    // The person of that item, found by the item's key; none when the text completed to no
    // item or the person is no longer on the roster.
    std::optional<data::Person> selectedPerson();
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
    // The list row of selectedItem(), -1 when none.
    int selectedRow();
    class SortedItems;
    const SortedItems& sortedItems() const;

    data::PeopleModel* m_people = nullptr;
    QStringList m_items; // the texts of every item while m_itemsValid
    bool m_itemsValid = false;
    bool m_lastKeyDeletes = false;
    std::function<bool(const QKeyEvent*)> m_gate;
};

} // namespace vandrel::gui
