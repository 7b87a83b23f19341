#pragma once

#include "core/transfer/netexport.h"
#include "core/transfer/netmergejob.h"
#include "gui/app/context.h"
#include "gui/widgets/folderpicker.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace vandrel::data {
class DataModule;
} // namespace vandrel::data

namespace vandrel::gui {

// Merges the net data exported by another installation (QZexport.zip, or the QZexport.db it
// holds) into this one. Not modal: it may stay open beside the main window, keeping its
// counters and its folder between imports; imp.dat in the data directory keeps the folder
// between runs. The merge runs as a NetMergeJob while the window keeps painting; for that
// time the window is application modal and cannot be closed, so that nothing else writes
// net.db inside the merge's transaction.
class ImportDialog : public QDialog
{
    Q_OBJECT

public:
    // Returns the folder the user picked, or empty text when the choice was cancelled.
    using FolderChooser = FolderPicker::Chooser;

    // The data module tells whoever shows the roster (rosterRestarted) after an import.
    ImportDialog(Context& ctx, data::DataModule& dm, QWidget* parent = nullptr);
    // A merge still running is stopped and rolled back.
    ~ImportDialog() override;

    void setFolderChooser(FolderChooser chooser) { folderPicker->setChooser(std::move(chooser)); }

    // The folder remembered in imp.dat, or the export folder.
    void prepareForShow();
    void onActivated();
    void chooseFolder();
    // Starts the merge; its end is shown when the job reports it.
    void startImport();
    bool isImporting() const { return m_job != nullptr; }
    // Remembers the folder in imp.dat and closes.
    void closeWindow();
    // Escape or closing the window: refused while a merge runs.
    void reject() override;

    const QString& importDir() const { return m_importDir; }
    QString impDatPath() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void writeImpDat(const QString& dir);
    QLabel* counter(NetTable table) const;
    QLabel* progressLabel(NetTable table) const;
    QLabel* changesLabel(NetTable table) const;
    // The rows read; with merged, also the rows added and updated (cleared otherwise).
    void showCounts(const MergeCounts& counts, bool merged);
    void setImporting(bool on);
    void mergeEnded(const QString& dir, const MergeOutcome& outcome);

    Context& m_ctx;
    data::DataModule& m_dm;
    QString m_importDir;
    MergeCounts m_counts;
    NetMergeJob* m_job = nullptr; // a child while a merge runs
    ImportSource m_source;        // what the running merge reads, unpacked privately
    bool m_reshowing = false;     // shown again only to change the modality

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
    QLabel* mchg; // "3 added, 1 updated"
    QLabel* nchg;
    QLabel* schg;
    QLabel* cchg;
    QLabel* memlbl;
    QLabel* netlbl;
    QLabel* seslbl;
    QLabel* chklbl;
    QPushButton* startbtn;
    QPushButton* closebtn;
};

} // namespace vandrel::gui
