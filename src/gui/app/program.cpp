#include "gui/app/program.h"

#include "gui/app/cfgfrm.h"
#include "gui/app/pathfrm.h"
#include "gui/help/helpfrm.h"
#include "gui/help/helpsystem.h"
#include "gui/licence/dlfrm.h"
#include "gui/licence/fccfrm.h"
#include "gui/licence/myhttp.h"
#include "gui/licence/resfrm.h"
#include "gui/licence/statefrm.h"
#include "gui/people/addnetfrm.h"
#include "gui/people/addpeepfrm.h"
#include "gui/people/ednetfrm.h"
#include "gui/people/edpeepfrm.h"
#include "gui/people/netfrm.h"
#include "gui/people/quickfrm.h"
#include "gui/session/aboutfrm.h"
#include "gui/session/choosefrm.h"
#include "gui/session/edsesfrm.h"
#include "gui/session/histfrm.h"
#include "gui/session/mainfrm.h"
#include "gui/session/netselfrm.h"
#include "gui/session/scriptfrm.h"
#include "gui/transfer/exportfrm.h"
#include "gui/transfer/impdb.h"

namespace vandrel::gui {

Program::Program(const AppPaths& paths, const QStringList& arguments, const Clock& clock,
                 Prompter& prompter)
    : m_settings(paths, m_run), m_ctx{paths, arguments, m_run,    m_settings,
                                      clock, prompter,  m_windows},
      m_mainfrm(std::make_unique<Tmainfrm>(m_ctx))
{
    Tmainfrm* owner = m_mainfrm.get();
    data::Tdm& dm = m_mainfrm->dm();
    m_windows.netfrm = new Tnetfrm(m_ctx, dm, owner);
    m_windows.addnetfrm = new Taddnetfrm(m_ctx, dm, owner);
    m_windows.ednetfrm = new Tednetfrm(m_ctx, dm, owner);
    m_windows.cfgfrm = new Tcfgfrm(m_settings, m_run, prompter, owner);
    m_windows.addpeepfrm = new Taddpeepfrm(m_ctx, dm, owner);
    m_windows.edpeepfrm = new Tedpeepfrm(m_ctx, dm, owner);
    m_windows.scriptfrm = new Tscriptfrm(m_ctx, dm, owner);
    m_windows.netselfrm = new Tnetselfrm(m_ctx, dm, owner);
    m_windows.pathfrm = new Tpathfrm(m_settings, prompter, owner);
    auto* histfrm = new Thistfrm(m_ctx, dm, owner);
    histfrm->setPrinting(&m_mainfrm->printing());
    m_windows.histfrm = histfrm;
    m_windows.edsesfrm = new Tedsesfrm(m_ctx, dm, owner);
    m_windows.aboutfrm = new Taboutfrm(owner);
    m_windows.choosefrm = new Tchoosefrm(m_ctx, dm, owner);
    m_windows.quickfrm = new Tquickfrm(m_ctx, dm, owner);
    m_windows.exportfrm = new Texportfrm(m_ctx, dm, owner);
    m_windows.impdb = new Timpdb(m_ctx, dm, owner, owner);
    m_windows.fccfrm = new Tfccfrm(m_ctx, dm, owner);
    m_windows.dlfrm = new Tdlfrm(owner);
    m_windows.statefrm = new Tstatefrm(m_ctx, dm, owner);
    m_windows.myhttp = new Tmyhttp(m_ctx, dm, new Tresfrm(owner), owner);
    new HelpSystem(Thelpfrm::helpDirFor(paths.programDir), owner);
}

Program::~Program() = default;

} // namespace vandrel::gui
