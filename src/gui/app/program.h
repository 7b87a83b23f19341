#pragma once

#include "core/app/runstate.h"
#include "core/app/settings.h"
#include "gui/app/context.h"

#include <memory>

namespace vandrel {
class Clock;
class Prompter;
} // namespace vandrel

namespace vandrel::data {
class DataModule;
}

namespace vandrel::licence {
class ScheduledUpdater;
}

namespace vandrel::gui {

class MainWindow;

// Everything one run of the program holds: the shared run-time values, the settings, the data
// module and the windows: the NEW reset and the databases first, then the main window; the
// other windows are made when first needed.
class Program
{
public:
    // Throws IoError or DbError when the databases cannot be prepared.
    Program(const AppPaths& paths, const QStringList& arguments, const Clock& clock,
            Prompter& prompter);
    ~Program();

    MainWindow& mainWindow() const { return *m_mainWindow; }
    data::DataModule& dataModule() const { return *m_dataModule; }
    RunState& run() { return m_run; }
    Settings& settings() { return m_settings; }
    Windows& windows() { return m_windows; }
    licence::ScheduledUpdater& scheduledUpdater() const { return *m_updater; }

private:
    RunState m_run;
    Settings m_settings;
    Windows m_windows;
    Context m_ctx;
    // Before the windows, which all work on it, and so destroyed after them.
    std::unique_ptr<data::DataModule> m_dataModule;
    std::unique_ptr<MainWindow> m_mainWindow;
    // Works on the data module and asks the windows: goes before both.
    std::unique_ptr<licence::ScheduledUpdater> m_updater;
};

} // namespace vandrel::gui
