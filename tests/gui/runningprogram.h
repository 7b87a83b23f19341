#pragma once

// The whole program as an operator starts it, for tests that drive it from its main window.
#include "core/app/clock.h"
#include "gui/app/program.h"
#include "gui/session/mainwindow.h"
#include "testsupport.h"

#include <QTest>
#include <memory>

namespace vandrel::test {

// A throw-away home, a clock the test sets, a prompter that records what would have been said,
// and the program built over them. A test seeds the home's files first, then calls start().
class RunningProgram
{
public:
    explicit RunningProgram(const QDateTime& now) : clock(now) {}
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    // Builds the program on what the home holds by now and shows its main window; true once
    // the window's first showing (start-up questions included) has run. `answering` stands in
    // for the recording prompter, for a test that answers real message boxes.
    [[nodiscard]] bool start(Prompter* answering = nullptr)
    {
        m_program = std::make_unique<gui::Program>(
            home.paths(), QStringList{QStringLiteral("vandrel")}, clock,
            answering ? *answering : static_cast<Prompter&>(prompter));
        gui::MainWindow& w = mainWindow();
        w.show();
        // Generous: a start on a shared server, on a machine busy with other tests, can take
        // seconds where it takes a tenth of one alone.
        return QTest::qWaitFor([&w] { return w.formShown(); }, 30000);
    }

    // Ends the program as a kill or a power cut would: nothing of closing runs. start()
    // then starts it again on the same home.
    void drop() { m_program.reset(); }

    gui::Program& program() const { return *m_program; }
    gui::MainWindow& mainWindow() const { return m_program->mainWindow(); }
    AppPaths paths() const { return home.paths(); }

    TempHome home;
    FixedClock clock;
    ScriptedPrompter prompter;

private:
    // Last, so that the program is gone before the home it works in.
    std::unique_ptr<gui::Program> m_program;
};

} // namespace vandrel::test
