#pragma once

#include <QObject>

class QWidget;

namespace vandrel::gui {

class HelpWindow;

// Context help for the whole program: F1 in any window opens the help window at the page of
// the control in focus (see helptopics.h). Owned by the main window, which also reaches it
// for its Help menu item.
class HelpSystem : public QObject
{
    Q_OBJECT

public:
    // helpDir holds the HTML pages. Watches the keys of every window of the application.
    HelpSystem(const QString& helpDir, QWidget* owner);
    ~HelpSystem() override;

    // Opens the help window at a topic, over whatever window is in use (a modal window
    // included: the help window then becomes modal itself, so that it can be read).
    void showTopic(const QString& topic);
    void showContents();
    // Help for this control, as F1 on it gives.
    void showHelpFor(const QWidget* focus);

    HelpWindow* window() const { return m_helpfrm; }

    // The help system of a window's program, when there is one.
    static HelpSystem* of(const QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    HelpWindow* m_helpfrm = nullptr;
};

} // namespace vandrel::gui
