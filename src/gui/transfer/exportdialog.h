#pragma once

#include "gui/app/context.h"
#include "gui/widgets/folderpicker.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace vandrel::data {
class DataModule;
}

namespace vandrel::gui {

// Writes the net data into QZexport.zip in the export folder, for another installation to
// import. Shown modally; closes after an export or on Cancel.
class ExportDialog : public QDialog
{
    Q_OBJECT

public:
    // Returns the folder the user picked, or empty text when the choice was cancelled.
    using FolderChooser = FolderPicker::Chooser;

    ExportDialog(Context& ctx, data::DataModule& dm, QWidget* parent = nullptr);

    // Replaces the folder chooser (a standard folder dialog by default).
    void setFolderChooser(FolderChooser chooser) { folderPicker->setChooser(std::move(chooser)); }

    void prepareForShow();
    // The chosen folder becomes the export folder, kept in net.cfg at once.
    void chooseFolder();
    void startExport();
    void closeWindow();

protected:
    void showEvent(QShowEvent* event) override;

private:
    Context& m_ctx;
    data::DataModule& m_dm;

public:
    QLabel* Label1;
    FolderPicker* folderPicker;
    QLineEdit* dbfiletxt;
    QToolButton* dirbtn;
    QLabel* Label2;
    QPushButton* exportbtn;
    QPushButton* cancelbtn;
};

} // namespace vandrel::gui
