/*
 * Builds the objects that one run works with, each after those it depends on: the settings, the
 * context, the opened data module, the main window and the scheduled licence updater. For the
 * other windows it registers makers, small functions that create a window with the main window as
 * parent when they are called. The makers share the same data module, settings and prompter, so
 * these must stay alive as long as a window can still be made. A failure to open the data leaves
 * the constructor before any window exists.
 */
#include "gui/app/program.h"

#include "core/app/prompter.h"
#include "core/data/datamodule.h"
#include "core/licence/scheduledupdate.h"
#include "gui/app/downloadfolderdialog.h"
#include "gui/app/organizationdialog.h"
#include "gui/app/shareddbdialog.h"
#include "gui/help/helpsystem.h"
#include "gui/help/helpwindow.h"
#include "gui/licence/downloaddialog.h"
#include "gui/licence/licencelookupdialog.h"
#include "gui/licence/licencematchesdialog.h"
#include "gui/licence/licenceupdatedialog.h"
#include "gui/licence/schedulebox.h"
#include "gui/licence/statefilterdialog.h"
#include "gui/people/addpersondialog.h"
#include "gui/people/editpersondialog.h"
#include "gui/people/neteditdialog.h"
#include "gui/people/netlistdialog.h"
#include "gui/people/quickadddialog.h"
#include "gui/session/mainwindow.h"
#include "gui/session/netscriptdialog.h"
#include "gui/session/netselectdialog.h"
#include "gui/session/servicetypedialog.h"
#include "gui/session/sessioneditdialog.h"
#include "gui/session/sessionhistorydialog.h"
#include "gui/transfer/exportdialog.h"
#include "gui/transfer/importdialog.h"

#include <QTimer>

namespace vandrel::gui {

namespace {

// NEW empties the data directory before anything opens it; then both databases are opened
// and brought to the current layout.
std::unique_ptr<data::DataModule> openData(const AppPaths& paths, const QStringList& arguments,
                                           const Clock& clock, Prompter& prompter)
{
    if (wantsReset(arguments)) {
        resetfiles(paths);
        prompter.message(QStringLiteral("All files have been reset."));
    }
    auto dm = std::make_unique<data::DataModule>(paths, clock);
    dm->setObjectName(QStringLiteral("dm"));
    // If this throws, the unique_ptr frees the half-prepared module on the way out.
    dm->openDatabases();
    return dm;
}

// The daily licence update looks every few seconds whether it is due, never while a net runs
// here or, on shared data, elsewhere; it says what it did in the status line and a notice.
void startScheduledUpdates(licence::ScheduledUpdater& updater, MainWindow& owner, Windows& windows,
                           Prompter& prompter)
{
    // Asks the workflow anew at each call, so the answer is that of the moment and not of
    // start-up.
    const auto netRunning = [&owner] {
        SessionWorkflow& workflow = owner.workflow();
        return workflow.running() || workflow.shownRunsElsewhere();
    };
    updater.setNetRunning(netRunning);
    // isMade() comes first, so a licence window that was not built yet counts as no update running
    // and is not touched.
    updater.setOtherUpdateRunning(
        [&windows] { return windows.fccfrm.isMade() && windows.fccfrm->updateRunning(); });
    // The main window is the context object, so the connection ends when it is destroyed.
    // netRunning is captured by value because it is a local of this function.
    QObject::connect(&updater, &licence::ScheduledUpdater::ended, &owner,
                     [&owner, &prompter, netRunning](const QString& notice, bool failed) {
                         owner.setStatus(notice);
                         // A run stopped by a net is only noted: the net's own notices come
                         // first, and the run says how it went after the net.
                         if (!netRunning())
                             prompter.checkinNotice(notice, failed);
                     });
    // A settings file that cannot be used is said once the window is up (and in the licence
    // window); the update stays off meanwhile.
    if (const QString problem = updater.loadProblem(); !problem.isEmpty())
        QTimer::singleShot(0, &owner, [&owner, problem] { owner.setStatus(problem); });
    // Comes last, when both questions and the handler for the end of a run are in place for the
    // first look.
    updater.startLooking(5000);
}

} // namespace

// Members are initialized in the order the header declares them, whatever this list says. m_ctx is
// built from m_run, m_settings and m_windows, and the main window from m_ctx and the data module,
// so moving a declaration could hand over an object that is not built yet.
Program::Program(const AppPaths& paths, const QStringList& arguments, const Clock& clock,
                 Prompter& prompter)
    : m_settings(paths, m_run), m_ctx{paths, m_run, m_settings, clock, prompter, m_windows},
      m_dataModule(openData(paths, arguments, clock, prompter)),
      m_mainWindow(std::make_unique<MainWindow>(m_ctx, *m_dataModule))
{
    // Plain pointers for the makers below, which capture by value and run after this constructor
    // has returned. Capturing a reference such as prompter by value would try to copy the object
    // behind it; a copied pointer still leads to the one object.
    MainWindow* owner = m_mainWindow.get();
    data::DataModule* dm = m_dataModule.get();
    Context* ctx = &m_ctx;
    Prompter* says = &prompter;
    Settings* settings = &m_settings;
    Windows* windows = &m_windows;
    const RunState* run = &m_run;
    const Clock* time = &clock;
    // The download directory is read from the record at each call, so a folder changed in the
    // settings is used without a restart.
    m_updater = std::make_unique<licence::ScheduledUpdater>(
        paths, *dm, clock, [settings] { return SettingsRecord::text(settings->record().dldir); });
    licence::ScheduledUpdater* updater = m_updater.get();
    startScheduledUpdates(*updater, *owner, m_windows, prompter);
    // Made when first needed: a start-up builds only the main window.
    m_windows.netfrm.setMaker([=] { return new NetListDialog(*says, *dm, *windows, owner); });
    // Adding and editing share one class but have a holder each, so both windows can exist side by
    // side, each in its own mode.
    m_windows.addnetfrm.setMaker(
        [=] { return new NetEditDialog(*says, *dm, NetEditDialog::Mode::Add, owner); });
    m_windows.ednetfrm.setMaker(
        [=] { return new NetEditDialog(*says, *dm, NetEditDialog::Mode::Edit, owner); });
    m_windows.cfgfrm.setMaker([=] { return new OrganizationDialog(*settings, *says, owner); });
    m_windows.addpeepfrm.setMaker([=] { return new AddPersonDialog(*says, *dm, owner); });
    m_windows.edpeepfrm.setMaker([=] { return new EditPersonDialog(*says, *dm, owner); });
    // netList() is called when the window is made, not while the maker is registered.
    m_windows.scriptfrm.setMaker([=] { return new NetScriptDialog(dm->netList(), owner); });
    m_windows.netselfrm.setMaker([=] { return new NetSelectDialog(*dm, *time, owner); });
    m_windows.pathfrm.setMaker([=] { return new DownloadFolderDialog(*settings, *says, owner); });
    // paths is a reference parameter, so the maker keeps its own copy of it, which outlasts the
    // caller's argument.
    m_windows.sharedfrm.setMaker([=] { return new SharedDbDialog(paths, *says, owner); });
    m_windows.histfrm.setMaker([=] {
        auto* histfrm = new SessionHistoryDialog(*says, *dm, *windows, owner);
        // The printing object belongs to the main window, which is also the parent of this one.
        histfrm->setPrinting(&owner->printing());
        return histfrm;
    });
    m_windows.edsesfrm.setMaker([=] { return new SessionEditDialog(*says, *dm, owner); });
    m_windows.choosefrm.setMaker([=] { return new ServiceTypeDialog(owner); });
    m_windows.quickfrm.setMaker([=] { return new QuickAddDialog(*says, *dm, *run, *time, owner); });
    m_windows.exportfrm.setMaker([=] { return new ExportDialog(*ctx, *dm, owner); });
    m_windows.netImport.setMaker([=] { return new ImportDialog(*ctx, *dm, owner); });
    m_windows.fccfrm.setMaker([=] {
        auto* fccfrm = new LicenceUpdateDialog(*ctx, *dm, owner);
        // The counterpart of setOtherUpdateRunning() above: the window can see a scheduled run,
        // and the updater can see a run of the window.
        fccfrm->scheduledUpdateRunning = [updater] {
            return updater->isRunning();
        };
        fccfrm->addScheduleBox(new ScheduleBox(*updater, *says, fccfrm));
        return fccfrm;
    });
    m_windows.dlfrm.setMaker([=] { return new DownloadDialog(owner); });
    m_windows.statefrm.setMaker([=] { return new StateFilterDialog(owner); });
    // The matches window is created along with the lookup window, but its parent is the main
    // window, not the lookup window.
    m_windows.licenceSearch.setMaker([=] {
        return new LicenceLookupDialog(*ctx, *dm, owner->licenceSearch(),
                                       new LicenceMatchesDialog(owner), owner);
    });
    // No pointer is kept here: the object is handed to the main window as its parent.
    new HelpSystem(HelpWindow::helpDirFor(paths.programDir), owner);
}

// Defaulted here, where the classes the header only declares are complete, as unique_ptr needs
// them to be for deletion. Members go in reverse order: first the updater, then the main window,
// then the data module.
Program::~Program() = default;

} // namespace vandrel::gui
