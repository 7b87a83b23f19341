#pragma once

#include <QLabel>

namespace vandrel::gui {

// The line that says what the last action did. A screen reader finds it as the window's status
// bar, and hears each new line as it comes, wherever the keyboard is: the line's message is a
// notification that appears anew with every line.
class StatusLine : public QLabel
{
    Q_OBJECT

public:
    explicit StatusLine(QWidget* parent = nullptr);

    enum class Announce
    {
        Yes,
        No
    };
    // Shows text; with Announce::No it is only shown (a notice that says the same is heard).
    void say(const QString& text, Announce announce = Announce::Yes);

private:
    QWidget* m_message;
};

// Marks a window that appears without taking the keyboard (a check-in notice) as a
// notification, which a screen reader reads as it appears. Before the window is first shown.
void exposeAsNotification(QWidget* window);

} // namespace vandrel::gui
