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
    setApplicationName(QStringLiteral("Vandrel"));
    setApplicationVersion(QStringLiteral("2.0.0"));
    // Context help is looked up in this file when a viewer for it is present.
    setProperty("helpFile", QStringLiteral("vandrelhelp.chm"));
}

Application::~Application() = default;

int Application::run()
{
    const AppPaths paths =
        AppPaths::compute(applicationDirPath() + u'/', qEnvironmentVariable("HOME"));
    SystemClock clock;
    WidgetPrompter prompter(nullptr);
    m_prompter = &prompter;

    // Before anything touches the data files, NEW included: two programs writing the same
    // net.db could lose check-ins. Without a lock (no data directory) the data module reports.
    InstanceLock lock(paths.dataDir);
    if (lock.acquire() == InstanceLock::Result::HeldByOther) {
        prompter.message(InstanceLock::heldMessage(paths.dataDir));
        m_prompter = nullptr;
        return 3;
    }

    std::unique_ptr<Program> program;
    try {
        program = std::make_unique<Program>(paths, arguments(), clock, prompter);
    } catch (const Error& e) {
        // Without its databases the program can do nothing useful: say why and stop.
        prompter.error(e.text());
        m_prompter = nullptr;
        return 1;
    }
    program->mainfrm().show();
    const int code = exec();
    program.reset();
    m_prompter = nullptr;
    return code;
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const Error& e) {
        if (m_prompter)
            m_prompter->error(e.text());
    } catch (const std::exception& e) {
        if (m_prompter)
            m_prompter->error(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

} // namespace vandrel::gui
