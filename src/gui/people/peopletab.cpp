/*
 * Puts the people model in a grid and passes on what the user asks for. Back, delete and menu
 * requests leave as signals, refusals from the model go to the prompter, and the tab's owner reads
 * the chosen person or moves the selection through the public methods.
 */
#include "gui/people/peopletab.h"

#include "core/app/prompter.h"
#include "core/data/peoplemodel.h"
#include "gui/app/guard.h"
#include "ui_peopletab.h"

#include <QHeaderView>

namespace vandrel::gui {

using data::PeopleModel;

PeopleTab::PeopleTab(Prompter& prompter, PeopleModel& people, QWidget* parent)
    : QWidget(parent), m_prompter(prompter), m_people(people),
      m_ui(std::make_unique<Ui::PeopleTab>())
{
    m_ui->setupUi(this);
    RecordGrid* grid = m_ui->membergrid;
    grid->setModel(&m_people);
    grid->horizontalHeader()->setSectionsMovable(false);
    grid->setColumnWidth(PeopleModel::Callsign, 140);
    grid->setColumnWidth(PeopleModel::Name, 300);
    grid->setColumnWidth(PeopleModel::Location, 260);

    connect(m_ui->backbtn, &QPushButton::clicked, this, &PeopleTab::backRequested);
    connect(grid, &RecordGrid::deleteRequested, this, &PeopleTab::deleteRequested);
    // The position arrives in viewport coordinates, so it is mapped from the viewport and not from
    // the grid.
    connect(grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        Q_EMIT menuRequested(m_ui->membergrid->viewport()->mapToGlobal(pos));
    });
    connect(&m_people, &PeopleModel::commandRefused, this,
            [this](const QString& message) { m_prompter.error(message); });
}

// Defined here because unique_ptr needs the complete Ui::PeopleTab to delete it, and the header
// only declares that type.
PeopleTab::~PeopleTab() = default;

std::optional<data::Person> PeopleTab::selectedPerson() const
{
    if (m_people.rowCount() == 0)
        return std::nullopt;
    const int row = m_ui->membergrid->currentRow();
    return m_people.personAt(row >= 0 ? row : 0);
}

QString PeopleTab::selectedCellText() const
{
    return m_ui->membergrid->selectedCellText();
}

void PeopleTab::showPerson(data::RowId rowid)
{
    // For a negative row the selection stays where it was.
    if (const int row = m_people.rowOf(rowid); row >= 0)
        m_ui->membergrid->selectModelRow(row);
}

void PeopleTab::showLastPerson()
{
    if (const int rows = m_people.rowCount(); rows > 0)
        m_ui->membergrid->selectModelRow(rows - 1);
}

void PeopleTab::focusRoster()
{
    m_ui->membergrid->setFocus();
}

} // namespace vandrel::gui
