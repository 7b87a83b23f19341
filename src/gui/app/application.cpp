#include "gui/app/application.h"

#include "core/app/clock.h"
#include "core/app/errors.h"
#include "core/app/instancelock.h"
#include "core/app/privatedata.h"
#include "core/app/settings.h"
#include "core/app/startup.h"
#include "gui/app/program.h"
#include "gui/app/widgetprompter.h"
#include "gui/session/mainwindow.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <cstdio>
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
}

int Application::start()
{
    m_clock = std::make_unique<SystemClock>();
    m_prompter = std::make_unique<WidgetPrompter>(nullptr);

    // Nothing is made before HOME proves usable: an unset HOME would put the data below "/".
    const QString home = qEnvironmentVariable("HOME");
    if (const QString problem = homeProblem(home); !problem.isEmpty())
        return refuse(problem, ExitCannotStart);
    const AppPaths paths = AppPaths::compute(applicationDirPath() + u'/', home);
    // The roster and the net's history are the club's private data: the folder is closed
    // before the lock or any file is made in it, an older installation's files included.
    keepNewFilesPrivate();
    if (const QString problem = makeDataDirPrivate(paths.dataDir); !problem.isEmpty())
        return refuse(startFailureText(problem, paths.dataDir, bytesFree(paths.dataDir)),
                      ExitCannotStart);

    // Before anything touches the data files, NEW included: two programs writing the same
    // net.db could lose check-ins. Without the lock there is no run.
    m_lock = std::make_unique<InstanceLock>(paths.dataDir);
    switch (m_lock->acquire()) {
    case InstanceLock::Result::Acquired:
        break;
    case InstanceLock::Result::HeldByOther:
        m_prompter->message(InstanceLock::heldMessage(paths.dataDir));
        return ExitAlreadyRunning;
    case InstanceLock::Result::Unavailable:
        return refuse(
            startFailureText(InstanceLock::unavailableMessage(paths.dataDir, m_lock->problem()),
                             paths.dataDir, bytesFree(paths.dataDir)),
            ExitCannotStart);
    }

    // Settings that exist but cannot be read stop the start before anything is written;
    // NEW deletes them anyway.
    if (!wantsReset(arguments())) {
        if (const QString problem = Settings::unreadableProblem(paths); !problem.isEmpty())
            return refuse(problem, ExitCannotStart);
    }

    try {
        m_program = std::make_unique<Program>(paths, arguments(), *m_clock, *m_prompter);
    } catch (const Error& e) {
        // Without its databases the program can do nothing useful: say why and stop.
        return refuse(startFailureText(e.text(), paths.dataDir, bytesFree(paths.dataDir)),
                      ExitCannotStart);
    }
    m_program->mainWindow().show();
    return 0;
}

int Application::refuse(const QString& text, int exitCode)
{
    // Also on the terminal, for a start from a shell or a script.
    std::fprintf(stderr, "vandrel: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
    m_prompter->error(text);
    return exitCode;
}

qint64 Application::bytesFree(const QString& dataDir)
{
    // The data directory may not exist yet: the nearest folder that does is on the same disk.
    QString dir = dataDir;
    while (!dir.isEmpty() && !QFileInfo(dir).isDir())
        dir = QFileInfo(QDir::cleanPath(dir)).path();
    const QStorageInfo storage(dir);
    return storage.isValid() ? storage.bytesAvailable() : -1;
}

int Application::run()
{
    if (const int code = start())
        return code;
    const int code = exec();
    m_program.reset();
    return code;
}

MainWindow& Application::mainWindow()
{
    Q_ASSERT(m_program);
    return m_program->mainWindow();
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    // Every handler and event override that can fail runs guarded (gui/app/guard.h) and says
    // its failure itself: what gets here is a fault of the program. It is logged for whoever
    // looks into it, the event counts as not handled, and the program goes on.
    try {
        return QApplication::notify(receiver, event);
    } catch (const Error& e) {
        logEscaped(receiver, event, e.text());
    } catch (const std::exception& e) {
        logEscaped(receiver, event, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        logEscaped(receiver, event, QStringLiteral("an unknown exception"));
    }
    return false;
}

void Application::logEscaped(const QObject* receiver, const QEvent* event, const QString& what)
{
    const QString name = receiver ? receiver->objectName() : QString();
    qCritical("vandrel: a failure escaped the handler of event %d of %s \"%s\": %s",
              event ? int(event->type()) : 0,
              receiver ? receiver->metaObject()->className() : "nothing", qUtf8Printable(name),
              qUtf8Printable(what));
}

} // namespace vandrel::gui
