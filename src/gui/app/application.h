#pragma once

#include <QApplication>
#include <memory>

namespace vandrel {
class InstanceLock;
class Prompter;
class SystemClock;
} // namespace vandrel

namespace vandrel::gui {

class Program;
class MainWindow;

// The program: computes its paths, creates the windows (the main window first, which opens
// the databases) and runs the event loop. Handlers say their own failures; one that escapes a
// handler all the same is only logged, and the program goes on.
class Application : public QApplication
{
public:
    Application(int& argc, char** argv);
    ~Application() override;

    // Everything before the event loop: the paths, the lock on the data directory, the
    // databases and the windows; the main window is shown (its first show runs in the event
    // loop). Returns 0, or the exit code of a start that cannot go on (ExitCode): 1 when the
    // home folder, the lock, net.cfg or the databases cannot be used, 3 when another Vandrel
    // uses the data directory. Nothing is made before the lock is held.
    int start();
    // start(), then the event loop until the program ends. Returns the process exit code:
    // start()'s, or 5 when no settings were saved on a first start.
    int run();

    // The main window; only after start() returned 0.
    MainWindow& mainWindow();

    bool notify(QObject* receiver, QEvent* event) override;

private:
    // Says why the start cannot go on (in a box and on standard error); returns exitCode.
    int refuse(const QString& text, int exitCode);
    static void logEscaped(const QObject* receiver, const QEvent* event, const QString& what);
    // What the disk holding dataDir has left for this user; negative when unknown.
    static qint64 bytesFree(const QString& dataDir);

    std::unique_ptr<SystemClock> m_clock;
    std::unique_ptr<Prompter> m_prompter;
    std::unique_ptr<InstanceLock> m_lock;
    std::unique_ptr<Program> m_program; // last: it uses the clock and the prompter
};

} // namespace vandrel::gui
