#pragma once

#include "gui/widgets/folderpicker.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace vandrel {
class Prompter;
class Settings;
} // namespace vandrel

namespace vandrel::gui {

// Asks where licence data is downloaded to, and stores the answer as the download directory.
// There is no cancel button; closing the window through its frame changes nothing.
class DownloadFolderDialog : public QDialog
{
    Q_OBJECT

public:
    // Returns the folder the user picked, or empty text when the choice was cancelled.
    using FolderChooser = FolderPicker::Chooser;

    DownloadFolderDialog(vandrel::Settings& settings, vandrel::Prompter& prompter,
                         QWidget* parent = nullptr);

    // Replaces the folder chooser (a standard folder dialog by default).
    void setFolderChooser(FolderChooser chooser) { m_picker->setChooser(std::move(chooser)); }

    // Proposes the download directory, or the export directory while none is set.
    void prepareForShow();
    void chooseFolder();
    // Stores the path, ending in "/", as the download directory and writes net.cfg.
    void saveFolder();

protected:
    void showEvent(QShowEvent* event) override;

private:
    vandrel::Settings& m_settings;
    vandrel::Prompter& m_prompter;

    QLabel* m_label1;
    FolderPicker* m_picker;
    QLineEdit* m_pathtxt;
    QToolButton* m_pathbtn;
    QLabel* m_label2;
    QPushButton* m_okbtn;
};

} // namespace vandrel::gui
