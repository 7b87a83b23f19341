#pragma once

#include "core/app/settings.h"
#include "core/app/shareddb.h"
#include "gui/widgets/prepareddialog.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace vandrel {
class Prompter;
}

namespace vandrel::gui {

// The Shared Database window: whether this station keeps its net data in its own net.db or on
// a PostgreSQL server, and which server. It only records the choice in shared.ini; the choice
// is read when Vandrel starts. OK saves (a choice that cannot be used is refused and the
// window stays open with what was typed); Cancel and Escape change nothing.
class SharedDbDialog : public PreparedDialog
{
    Q_OBJECT

public:
    SharedDbDialog(AppPaths paths, Prompter& prompter, QWidget* parent = nullptr);

    // Shows the choice shared.ini holds, and what is wrong with the file if anything is.
    void prepareForShow() override;
    // The choice as the window shows it.
    SharedDbChoice shownChoice() const;
    // Checks the choice and writes it to shared.ini; on a refusal or failure says why and stays
    // open.
    void saveChoice();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showServerEnabled();
    QWidget* boxOf(SharedDbField field) const;

    AppPaths m_paths;
    Prompter& m_prompter;

    QLabel* m_problemlbl;
    QGroupBox* m_usebox;
    QRadioButton* m_localbtn;
    QRadioButton* m_sharedbtn;
    QGroupBox* m_serverbox;
    QLineEdit* m_hosttxt;
    QSpinBox* m_portbox;
    QLineEdit* m_dbtxt;
    QLineEdit* m_usertxt;
    QLabel* m_notelbl;
    QPushButton* m_okbtn;
    QPushButton* m_cancelbtn;
};

} // namespace vandrel::gui
