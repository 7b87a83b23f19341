#pragma once

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace vandrel {
class Prompter;
class Settings;
} // namespace vandrel

namespace vandrel::gui {

// The Organization window: the club's name, address and contact, the working directories and
// the default service mode, saved to net.cfg at once. Shown beside the main window, or run
// through ask() when the settings must be confirmed before anything else.
class OrganizationDialog : public QDialog
{
    Q_OBJECT

public:
    OrganizationDialog(vandrel::Settings& settings, vandrel::Prompter& prompter,
                       QWidget* parent = nullptr);

    // Runs the window modally; whether the settings were saved (false after Close or any
    // other way out).
    bool ask();

    // Fills every control from the settings record.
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
    vandrel::Prompter& m_prompter;

    QLineEdit* m_nametxt;
    QLineEdit* m_addtxt;
    QLineEdit* m_citytxt;
    QLineEdit* m_statetxt;
    QLineEdit* m_ziptxt;
    QLineEdit* m_phonetxt;
    QLineEdit* m_contxt;
    QLineEdit* m_stacalltxt = nullptr;
    QLineEdit* m_dltxt;
    QLineEdit* m_exptxt;
    QLineEdit* m_dbtxt;
    QGroupBox* m_srvbox;
    QButtonGroup* m_srvgroup;
    QPushButton* m_savebtn;
    QPushButton* m_closebtn;
};

} // namespace vandrel::gui
