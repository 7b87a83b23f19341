#pragma once

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace vandrel {
class Prompter;
class Settings;
struct RunState;
} // namespace vandrel

namespace vandrel::gui {

// The Organization window: the club's name, address and contact, the working directories and
// the default service mode, saved to net.cfg at once. How it was left goes to the dialog
// outcome: -1 while open (and after closing it through the frame), 1 saved, 2 Close.
class OrganizationDialog : public QDialog
{
    Q_OBJECT

public:
    OrganizationDialog(vandrel::Settings& settings, vandrel::RunState& run,
                       vandrel::Prompter& prompter, QWidget* parent = nullptr);

    // Fills every control from the settings record; the outcome becomes -1.
    void prepareForShow();
    // Stores the edits in the record and writes net.cfg; on failure says why and stays open.
    void saveSettings();
    // Leaves without storing anything.
    void closeWindow();

    // 0 = GMRS, 1 = HAM.
    int srvboxIndex() const;
    void setSrvboxIndex(int index);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* addEdit(const char* name);

    vandrel::Settings& m_settings;
    vandrel::RunState& m_run;
    vandrel::Prompter& m_prompter;

    QLineEdit* m_nametxt;
    QLineEdit* m_addtxt;
    QLineEdit* m_citytxt;
    QLineEdit* m_statetxt;
    QLineEdit* m_ziptxt;
    QLineEdit* m_phonetxt;
    QLineEdit* m_contxt;
    QLineEdit* m_dltxt;
    QLineEdit* m_exptxt;
    QLineEdit* m_dbtxt;
    QGroupBox* m_srvbox;
    QButtonGroup* m_srvgroup;
    QPushButton* m_savebtn;
    QPushButton* m_closebtn;
};

} // namespace vandrel::gui
