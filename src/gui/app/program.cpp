#include "gui/app/program.h"

#include "gui/app/downloadfolderdialog.h"
#include "gui/app/organizationdialog.h"
#include "gui/help/helpsystem.h"
#include "gui/help/helpwindow.h"
#include "gui/licence/downloaddialog.h"
#include "gui/licence/licencelookupdialog.h"
#include "gui/licence/licencematchesdialog.h"
#include "gui/licence/licenceupdatedialog.h"
#include "gui/licence/statefilterdialog.h"
#include "gui/people/addpersondialog.h"
#include "gui/people/editpersondialog.h"
#include "gui/people/neteditdialog.h"
#include "gui/people/netlistdialog.h"
#include "gui/people/quickadddialog.h"
#include "gui/session/aboutdialog.h"
#include "gui/session/mainwindow.h"
#include "gui/session/netscriptdialog.h"
#include "gui/session/netselectdialog.h"
#include "gui/session/servicetypedialog.h"
#include "gui/session/sessioneditdialog.h"
#include "gui/session/sessionhistorydialog.h"
#include "gui/transfer/exportdialog.h"
#include "gui/transfer/importdialog.h"

namespace vandrel::gui {

Program::Program(const AppPaths& paths, const QStringList& arguments, const Clock& clock,
                 Prompter& prompter)
    : m_settings(paths, m_run), m_ctx{paths, arguments, m_run,    m_settings,
                                      clock, prompter,  m_windows},
      m_mainWindow(std::make_unique<MainWindow>(m_ctx))
{
    MainWindow* owner = m_mainWindow.get();
    data::DataModule& dm = m_mainWindow->dataModule();
    m_windows.netfrm = new NetListDialog(m_ctx, dm, owner);
    m_windows.addnetfrm = new NetEditDialog(m_ctx, dm, NetEditDialog::Mode::Add, owner);
    m_windows.ednetfrm = new NetEditDialog(m_ctx, dm, NetEditDialog::Mode::Edit, owner);
    m_windows.cfgfrm = new OrganizationDialog(m_settings, m_run, prompter, owner);
    m_windows.addpeepfrm = new AddPersonDialog(m_ctx, dm, owner);
    m_windows.edpeepfrm = new EditPersonDialog(m_ctx, dm, owner);
    m_windows.scriptfrm = new NetScriptDialog(m_ctx, dm, owner);
    m_windows.netselfrm = new NetSelectDialog(m_ctx, dm, owner);
    m_windows.pathfrm = new DownloadFolderDialog(m_settings, prompter, owner);
    auto* histfrm = new SessionHistoryDialog(m_ctx, dm, owner);
    histfrm->setPrinting(&m_mainWindow->printing());
    m_windows.histfrm = histfrm;
    m_windows.edsesfrm = new SessionEditDialog(m_ctx, dm, owner);
    m_windows.aboutfrm = new AboutDialog(owner);
    m_windows.choosefrm = new ServiceTypeDialog(m_ctx, dm, owner);
    m_windows.quickfrm = new QuickAddDialog(m_ctx, dm, owner);
    m_windows.exportfrm = new ExportDialog(m_ctx, dm, owner);
    m_windows.impdb = new ImportDialog(m_ctx, dm, owner, owner);
    m_windows.fccfrm = new LicenceUpdateDialog(m_ctx, dm, owner);
    m_windows.dlfrm = new DownloadDialog(owner);
    m_windows.statefrm = new StateFilterDialog(m_ctx, dm, owner);
    m_windows.myhttp = new LicenceLookupDialog(m_ctx, dm, new LicenceMatchesDialog(owner), owner);
    new HelpSystem(HelpWindow::helpDirFor(paths.programDir), owner);
}

Program::~Program() = default;

} // namespace vandrel::gui
