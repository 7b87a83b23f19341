#pragma once

#include <QGroupBox>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;

namespace vandrel {
class Prompter;
}

namespace vandrel::licence {
class ScheduledUpdater;
}

namespace vandrel::gui {

// "Scheduled update" of the licence window: the daily update on or off, its time, its
// services and states, saved with Save schedule, and what the last scheduled run did.
class ScheduleBox : public QGroupBox
{
    Q_OBJECT

public:
    ScheduleBox(licence::ScheduledUpdater& updater, Prompter& prompter, QWidget* parent = nullptr);

    // Shows the schedule as kept and the last run's notice.
    void showSchedule();
    // Keeps what the box shows; says why when it cannot.
    void saveSchedule();

    QCheckBox* schedon;
    QTimeEdit* schedtime;
    QCheckBox* schedgmrs;
    QCheckBox* schedham;
    QLineEdit* schedstates;
    QPushButton* schedsave;
    QLabel* schedlast;

private:
    licence::ScheduledUpdater& m_updater;
    Prompter& m_prompter;
};

} // namespace vandrel::gui
