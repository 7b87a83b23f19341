#pragma once

#include <QString>

class QWidget;

// Where context help leads. Windows mark a control with the dynamic property "helpKeyword"
// (text) or "helpContext" (number); the control in focus, or the nearest of its parents that
// carries a mark, picks the page. A window without marks leads to its own page, by the
// window's object name. Topics are help file names with an optional "#anchor".
namespace vandrel::gui::help {

inline constexpr const char* KeywordProperty = "helpKeyword";
inline constexpr const char* ContextProperty = "helpContext";
inline constexpr const char* ContentsTopic = "index.html";

// Topic of a help keyword (letter case does not matter); empty when it is unknown.
QString topicForKeyword(const QString& keyword);
// Topic of a help number; empty when it is unknown.
QString topicForContext(int context);
// Topic of a window, by its object name; empty when it is unknown.
QString topicForWindow(const QString& windowName);
// Topic for the control in focus: its own mark or its parents', else its window's page,
// else the contents.
QString topicFor(const QWidget* focus);

// Every topic named in the tables above, for checking that each page and anchor exists.
QStringList allTopics();

} // namespace vandrel::gui::help
