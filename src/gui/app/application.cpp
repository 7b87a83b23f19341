#include "gui/app/application.h"

#include "core/app/clock.h"
#include "core/app/errors.h"
#include "core/app/instancelock.h"
#include "core/app/settings.h"
#include "gui/app/program.h"
#include "gui/app/widgetprompter.h"
#include "gui/session/mainfrm.h"

#include <memory>

namespace vandrel::gui {

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    // While TZ is unset, glibc looks at /etc/localtime again for every local time it makes: a
    // stat for each time stamp read, thousands for a roster. Naming that same file makes it
    // read once; a zone changed while the program runs then shows after a restart.
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");
    setApplicationName(QStringLiteral("Vandrel"));
    setApplicationVersion(QStringLiteral("2.0.0"));
    // Context help is looked up in this file when a viewer for it is present.
    setProperty("helpFile", QStringLiteral("vandrelhelp.chm"));
}

Application::~Application()
{
    m_program.reset();
    m_reporter = nullptr;
}

int Application::start()
{
    const AppPaths paths =
        AppPaths::compute(applicationDirPath() + u'/', qEnvironmentVariable("HOME"));
    m_clock = std::make_unique<SystemClock>();
    m_prompter = std::make_unique<WidgetPrompter>(nullptr);
    m_reporter = m_prompter.get();

    // Before anything touches the data files, NEW included: two programs writing the same
    // net.db could lose check-ins. Without a lock (no data directory) the data module reports.
    m_lock = std::make_unique<InstanceLock>(paths.dataDir);
    if (m_lock->acquire() == InstanceLock::Result::HeldByOther) {
        m_prompter->message(InstanceLock::heldMessage(paths.dataDir));
        m_reporter = nullptr;
        return 3;
    }

    try {
        m_program = std::make_unique<Program>(paths, arguments(), *m_clock, *m_prompter);
    } catch (const Error& e) {
        // Without its databases the program can do nothing useful: say why and stop.
        m_prompter->error(e.text());
        m_reporter = nullptr;
        return 1;
    }
    m_program->mainfrm().show();
    return 0;
}

int Application::run()
{
    if (const int code = start())
        return code;
    const int code = exec();
    m_program.reset();
    m_reporter = nullptr;
    return code;
}

Tmainfrm& Application::mainfrm()
{
    Q_ASSERT(m_program);
    return m_program->mainfrm();
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const Error& e) {
        if (m_reporter)
            m_reporter->error(e.text());
    } catch (const std::exception& e) {
        if (m_reporter)
            m_reporter->error(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

} // namespace vandrel::gui
