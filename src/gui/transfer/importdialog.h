#pragma once

#include "core/transfer/netmerge.h"
#include "gui/app/context.h"
#include "gui/widgets/folderpicker.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace vandrel::data {
class SessionView;
class DataModule;
} // namespace vandrel::data

namespace vandrel::gui {

// Merges the net data exported by another installation (QZexport.zip, or the QZexport.db it
// holds) into this one. Not modal: it may stay open beside the main window, keeping its
// counters and its folder between imports; imp.dat in the data directory keeps the folder
// between runs.
class ImportDialog : public QDialog
{
    Q_OBJECT

public:
    // Returns the folder the user picked, or empty text when the choice was cancelled.
    using FolderChooser = FolderPicker::Chooser;

    // view is the main window, whose Quick Search list is rebuilt after an import.
    ImportDialog(Context& ctx, data::DataModule& dm, QWidget* parent = nullptr,
                 data::SessionView* view = nullptr);

    void setFolderChooser(FolderChooser chooser) { folderPicker->setChooser(std::move(chooser)); }

    // The folder remembered in imp.dat, or the export folder.
    void prepareForShow();
    void onActivated();
    void chooseFolder();
    void startImport();
    // Remembers the folder in imp.dat and closes.
    void closeWindow();

    const QString& importDir() const { return m_importDir; }
    QString impDatPath() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void writeImpDat(const QString& dir);
    QLabel* counter(NetTable table) const;
    QLabel* progressLabel(NetTable table) const;
    void showCounts(const MergeCounts& counts);

    Context& m_ctx;
    data::DataModule& m_dm;
    data::SessionView* m_view;
    QString m_importDir;
    MergeCounts m_counts;

public:
    QLabel* Label1;
    FolderPicker* folderPicker;
    QLineEdit* dbtxt;
    QToolButton* srchbtn;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* mcnt;
    QLabel* ncnt;
    QLabel* scnt;
    QLabel* ccnt;
    QLabel* memlbl;
    QLabel* netlbl;
    QLabel* seslbl;
    QLabel* chklbl;
    QPushButton* startbtn;
    QPushButton* closebtn;
};

} // namespace vandrel::gui
