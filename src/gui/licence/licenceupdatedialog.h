#pragma once

#include "core/app/runstate.h"
#include "core/licence/licenceimport.h"
#include "core/licence/licenceimportjob.h"
#include "core/licence/service.h"

#include <QDialog>
#include <QStringList>
#include <functional>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace vandrel::data {
class DataModule;
}

namespace vandrel::gui {

struct Context;
class ImportProgressDialog;

// "FCC Database Import": chooses the service, the update kind and the area, fetches the FCC
// archives (unless "Skip download" is on: then the archives the service directory holds, or
// its EN.dat and HD.dat), extracts them and imports them into GEN or HEN. "Import from
// files..." takes archives from any folder instead. Not modal; the windows of the download step
// are. The extraction and the import run in the background behind the busy window, which can cancel
// them; this window cannot be closed meanwhile, the others stay usable.
class LicenceUpdateDialog : public QDialog
{
    Q_OBJECT

public:
    LicenceUpdateDialog(Context& ctx, data::DataModule& dm, QWidget* parent = nullptr);

    // Selects the service of the service mode and shows its row count.
    void prepareForShow();
    // "Records": the rows of the licence table of the service selected.
    void showRecordCount();
    void closeWindow();
    // Asks for the download directory and states, then starts the downloads (unless they are
    // skipped) and, once every file arrived, the extraction and import in the background. A
    // failure is shown in an error box and the window stays open.
    void startUpdate();

    // Download directory and states. Returns what the update is to do: the service, update
    // kind and area shown in this window with the states chosen for this run; nothing when
    // the run ends here (the state choice cancelled, no download directory).
    std::optional<licence::ImportPlan> planUpdate();
    // Starts the extraction (when there are archives) and import in the background, behind
    // the busy window.
    void importlicenses(const licence::ImportPlan& plan);
    // "Import from files...": asks for archives in any folder and imports them as after a
    // download, extracted into a folder of the run's own; the archives stay as they are.
    void importFromFiles();
    // Stands in for the system's file chooser, for tests.
    std::function<QStringList()> chooseArchiveFiles;
    // From the start of the downloads to the end of the import.
    bool updateRunning() const { return m_downloading || m_job.isRunning(); }
    // Whether the scheduled update runs: an update of this window waits for its end.
    std::function<bool()> scheduledUpdateRunning;
    // Puts the scheduled update's box below the options and above the buttons, in the tab
    // order too (it is made after them).
    void addScheduleBox(QWidget* box);
    licence::LicenceImportJob& importJob() { return m_job; }

    licence::Service service() const;
    RunState::UpdateKind updateKind() const;
    bool stateArea() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    // Queues the archives of the plan and shows the download window; downloadsEnded follows.
    void fetchLicences(const licence::ImportPlan& plan);
    // A missing or partial archive, or one left by an earlier run, must not be imported in
    // place of the one that failed: the download window has shown why.
    void downloadsEnded(bool allArrived);
    // Says how the import went, clears the directory when asked and closes this window after
    // a completed one.
    void showImportOutcome(const licence::ImportOutcome& outcome);
    void setRunning(bool running);
    // The states of this run: none for National; nothing when the choice is cancelled.
    std::optional<QStringList> chooseStates();
    // Says so and is true while the scheduled update runs.
    bool refusedForScheduled();
    // dldir, asked for when there is none; empty when the operator gave none.
    QString askForDownloadDir();

    Context& m_ctx;
    data::DataModule& m_dm;
    licence::LicenceImportJob m_job;
    licence::ImportPlan m_plan; // of the run going or last run
    bool m_downloading = false;
    QString m_archiveFolder; // where "Import from files..." last found archives

public:
    QButtonGroup* servgroup = nullptr; // 0 = GMRS, 1 = HAM
    QButtonGroup* dlgroup = nullptr;   // 0 = Weekly, 1 = Full
    QButtonGroup* areagroup = nullptr; // 0 = National, 1 = State
    QGroupBox* servbox;
    QGroupBox* dlbox;
    QGroupBox* areagrp;
    QCheckBox* skip;
    QCheckBox* del;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* ens;
    QPushButton* dlbtn;
    QPushButton* filesbtn;
    QPushButton* closebtn;
    ImportProgressDialog* busyfrm;
};

} // namespace vandrel::gui
