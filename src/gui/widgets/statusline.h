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
    // The whole of the last line said, which the label shows cut to kMaxLines.
    const QString& said() const { return m_said; }

    // A long line wraps onto this many lines at most: more would push the window's other
    // controls out of their room. What is cut is shown as "…", and the tooltip and a screen
    // reader have it whole.
    static constexpr int kMaxLines = 3;

private:
    // The text as it fits kMaxLines at the label's width.
    QString fitted(const QString& text) const;

    QWidget* m_message;
    QString m_said;
};

// Marks a window that appears without taking the keyboard (a check-in notice) as a
// notification, which a screen reader reads as it appears. Before the window is first shown.
void exposeAsNotification(QWidget* window);

} // namespace vandrel::gui
