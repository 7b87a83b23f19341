#include "gui/app/program.h"

#include "gui/app/cfgfrm.h"
#include "gui/app/pathfrm.h"
#include "gui/session/aboutfrm.h"
#include "gui/session/mainfrm.h"

namespace vandrel::gui {

Program::Program(const AppPaths& paths, const QStringList& arguments, const Clock& clock,
                 Prompter& prompter)
    : m_settings(paths, m_run),
      m_ctx{paths, arguments, m_run, m_settings, clock, prompter, m_windows},
      m_mainfrm(std::make_unique<Tmainfrm>(m_ctx))
{
    Tmainfrm* owner = m_mainfrm.get();
    m_windows.cfgfrm = new Tcfgfrm(m_settings, m_run, prompter, owner);
    m_windows.pathfrm = new Tpathfrm(m_settings, prompter, owner);
    m_windows.aboutfrm = new Taboutfrm(owner);
}

Program::~Program() = default;

} // namespace vandrel::gui
