#pragma once

#include <QDialog>

class QPushButton;
class QTextBrowser;

namespace vandrel::gui {

// The help window: the HTML help pages installed with the program, with links, Back and
// Forward. Pages are read from one folder; a missing folder or page is said in the window.
class HelpWindow : public QDialog
{
    Q_OBJECT

public:
    HelpWindow(const QString& helpDir, QWidget* parent);

    // Shows a topic ("page.html" or "page.html#anchor"); false when the page is missing.
    bool showTopic(const QString& topic);
    void showContents();
    QString helpDir() const { return m_helpDir; }
    // Folder of the help pages for a program directory ending in "/".
    static QString helpDirFor(const QString& programDir);

    QTextBrowser* helpview = nullptr;
    QPushButton* contentsbtn = nullptr;
    QPushButton* prevbtn = nullptr;
    QPushButton* nextbtn = nullptr;
    QPushButton* closebtn = nullptr;

private:
    QString m_helpDir;
};

} // namespace vandrel::gui
