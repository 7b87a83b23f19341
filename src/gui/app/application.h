#pragma once

#include <QApplication>

namespace vandrel {
class Prompter;
}

namespace vandrel::gui {

// The program: computes its paths, creates the windows (the main window first, which opens
// the databases) and runs the event loop. A failure that no handler expects ends that handler
// and is shown in an error box; the window stays open.
class Application : public QApplication
{
public:
    Application(int& argc, char** argv);
    ~Application() override;

    // Returns the process exit code: 5 when no settings were saved on a first start, 1 when
    // the databases could not be prepared, 3 when another Vandrel uses the data directory.
    int run();

    bool notify(QObject* receiver, QEvent* event) override;

private:
    Prompter* m_prompter = nullptr;
};

} // namespace vandrel::gui
