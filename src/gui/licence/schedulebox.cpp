/*
 * Lets the operator see and change the daily licence update. The updater owns the schedule and the
 * box keeps no copy of it: showSchedule fills the widgets from the updater, and saveSchedule reads
 * them back, checks them and hands over a whole new schedule. The widgets are filled at the end of
 * construction, after a successful save and whenever the updater signals that a run ended. Updater
 * and prompter are held by reference, so both must outlive the box's use of them.
 */
#include "gui/licence/schedulebox.h"

#include "core/app/errors.h"
#include "core/app/prompter.h"
#include "core/licence/scheduledupdate.h"
#include "gui/app/guard.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace vandrel::gui {

ScheduleBox::ScheduleBox(licence::ScheduledUpdater& updater, Prompter& prompter, QWidget* parent)
    : QGroupBox(QStringLiteral("Scheduled update"), parent),
      schedon(new QCheckBox(QStringLiteral("Update daily at"), this)),
      schedtime(new QTimeEdit(this)), schedgmrs(new QCheckBox(QStringLiteral("GMRS"), this)),
      schedham(new QCheckBox(QStringLiteral("HAM"), this)), schedstates(new QLineEdit(this)),
      schedsave(new QPushButton(QStringLiteral("Save schedule"), this)),
      schedlast(new QLabel(this)), m_updater(updater), m_prompter(prompter)
{
    setObjectName(QStringLiteral("schedbox"));
    schedon->setObjectName(QStringLiteral("schedon"));
    schedtime->setObjectName(QStringLiteral("schedtime"));
    schedtime->setDisplayFormat(QStringLiteral("HH:mm"));
    schedtime->setAccessibleName(QStringLiteral("Time of the daily update"));
    schedgmrs->setObjectName(QStringLiteral("schedgmrs"));
    schedham->setObjectName(QStringLiteral("schedham"));
    // Apart from the Download type's GMRS and HAM above, for a screen reader.
    schedgmrs->setAccessibleName(QStringLiteral("Daily update of GMRS"));
    schedham->setAccessibleName(QStringLiteral("Daily update of HAM"));
    schedstates->setObjectName(QStringLiteral("schedstates"));
    schedstates->setPlaceholderText(QStringLiteral("every state"));
    schedstates->setToolTip(QStringLiteral("The states whose licences are added, as \"IL WI\"; "
                                           "empty for every state."));
    auto* statesLabel = new QLabel(QStringLiteral("States:"), this);
    statesLabel->setBuddy(schedstates);
    schedsave->setObjectName(QStringLiteral("schedsave"));
    // A push button inside a QDialog is auto-default unless told otherwise; without this, Enter
    // could press Save schedule instead of the window's own button.
    schedsave->setAutoDefault(false);
    schedlast->setObjectName(QStringLiteral("schedlast"));
    schedlast->setWordWrap(true);
    schedlast->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setToolTip(QStringLiteral("While the program is open and no net runs. An update due during "
                              "a net runs after it, the same day."));

    auto* when = new QHBoxLayout;
    when->addWidget(schedon);
    when->addWidget(schedtime);
    when->addWidget(schedgmrs);
    when->addWidget(schedham);
    when->addStretch();
    auto* where = new QHBoxLayout;
    where->addWidget(statesLabel);
    where->addWidget(schedstates, 1);
    where->addWidget(schedsave);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(when);
    layout->addLayout(where);
    layout->addWidget(schedlast);

    connectGuarded(m_prompter, schedsave, &QPushButton::clicked, this, &ScheduleBox::saveSchedule);
    // A run can end while the window is open; this brings its notice into schedlast without
    // reopening.
    connect(&m_updater, &licence::ScheduledUpdater::ended, this, &ScheduleBox::showSchedule);
    showSchedule();
}

void ScheduleBox::showSchedule()
{
    const licence::UpdateSchedule& s = m_updater.schedule();
    schedon->setChecked(s.enabled);
    schedtime->setTime(s.at);
    schedgmrs->setChecked(s.gmrs);
    schedham->setChecked(s.ham);
    // IL and WI show as "IL WI"; an empty list gives empty text, which lets the placeholder "every
    // state" appear.
    schedstates->setText(s.states.join(u' '));
    // A problem loading the schedule takes precedence over the last run's notice; the fixed
    // sentence appears only when both are empty.
    QString last = m_updater.loadProblem();
    if (last.isEmpty())
        last = m_updater.log().lastNotice;
    schedlast->setText(last.isEmpty() ? QStringLiteral("No scheduled update has run yet.") : last);
}

void ScheduleBox::saveSchedule()
{
    // Built apart from the kept schedule, so a failed check below returns with the updater
    // untouched and the input still in the box.
    licence::UpdateSchedule s;
    s.enabled = schedon->isChecked();
    s.at = schedtime->time();
    s.gmrs = schedgmrs->isChecked();
    s.ham = schedham->isChecked();
    QString bad;
    const std::optional<QStringList> states = licence::parseStates(schedstates->text(), &bad);
    if (!states) {
        m_prompter.message(
            QStringLiteral("\"%1\" is not a state code: type each state as two letters, as "
                           "\"IL WI\".")
                .arg(bad));
        schedstates->setFocus();
        return;
    }
    s.states = *states;
    // A service is required only when the update is switched on; a schedule that is off may be
    // saved with neither ticked.
    if (s.enabled && s.services().isEmpty()) {
        m_prompter.message(QStringLiteral("Please tick GMRS, HAM or both for the daily update."));
        schedham->setFocus();
        return;
    }
    m_updater.setSchedule(s);
    // Reads back from the updater, so the box shows what is kept rather than what was typed.
    showSchedule();
}

} // namespace vandrel::gui
