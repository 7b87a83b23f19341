#pragma once

#include "core/data/records.h"

#include <QWidget>
#include <memory>
#include <optional>

namespace Ui {
class PeopleTab;
}

namespace vandrel {
class Prompter;
}

namespace vandrel::data {
class PeopleModel;
}

namespace vandrel::gui {

// The People tab of the main window: the roster in a grid over the people model, and Back. A
// tick in Current or ARRL, or a cell's text finished, is the model's command on that row's key;
// what the store refuses is said, and the row stays as stored. Choosing a row stores nothing.
// The menu, the windows and the deletion are the main window's, asked for by the signals.
class PeopleTab : public QWidget
{
    Q_OBJECT

public:
    PeopleTab(Prompter& prompter, data::PeopleModel& people, QWidget* parent = nullptr);
    ~PeopleTab() override;

    // The person of the row chosen, the first one while none is; nothing on an empty roster.
    std::optional<data::Person> selectedPerson() const;
    // The text of the cell chosen.
    QString selectedCellText() const;
    // Chooses that person's row, when the person is on the roster.
    void showPerson(data::RowId rowid);
    // Selects the last row of the roster, if there is one.
    void showLastPerson();
    // Gives the keyboard to the grid.
    void focusRoster();

Q_SIGNALS:
    void backRequested();
    void deleteRequested();
    // The pop-up menu asked for at that place of the screen.
    void menuRequested(const QPoint& globalPos);

private:
    Prompter& m_prompter;
    data::PeopleModel& m_people;
    std::unique_ptr<Ui::PeopleTab> m_ui;
};

} // namespace vandrel::gui
