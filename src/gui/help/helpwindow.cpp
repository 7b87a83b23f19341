/*
 * Local HTML pages are shown in a QTextBrowser. showTopic splits a topic into page and anchor,
 * checks that the file exists and gives the browser a file URL; the browser keeps the history, and
 * its signals switch the Back and Forward buttons and update the title. A missing file is answered
 * with a message in the same view.
 */
#include "gui/help/helpwindow.h"

#include "gui/help/helptopics.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace vandrel::gui {

namespace {

QPushButton* button(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

} // namespace

QString HelpWindow::helpDirFor(const QString& programDir)
{
    // No separator is added, so programDir has to end in a slash: "/opt/app/" gives
    // "/opt/app/help/".
    return programDir + QStringLiteral("help/");
}

HelpWindow::HelpWindow(const QString& helpDir, QWidget* parent)
    : QDialog(parent), m_helpDir(helpDir)
{
    setObjectName(QStringLiteral("helpfrm"));
    setWindowTitle(QStringLiteral("Vandrel Help"));
    resize(860, 720);

    helpview = new QTextBrowser(this);
    helpview->setObjectName(QStringLiteral("helpview"));
    helpview->setAccessibleName(QStringLiteral("Help page"));
    // Web links open in the system's browser instead of replacing the help page.
    helpview->setOpenExternalLinks(true);
    helpview->setSearchPaths({helpDir});

    contentsbtn = button(this, "contentsbtn", QStringLiteral("&Contents"));
    prevbtn = button(this, "prevbtn", QStringLiteral("&Back"));
    nextbtn = button(this, "nextbtn", QStringLiteral("&Forward"));
    closebtn = button(this, "closebtn", QStringLiteral("Close"));
    // There is no history yet; from here on the browser's availability signals set both buttons.
    prevbtn->setEnabled(false);
    nextbtn->setEnabled(false);
    // Enter on a link follows it; elsewhere it closes the window, as Escape does.
    for (QPushButton* b : {contentsbtn, prevbtn, nextbtn})
        b->setAutoDefault(false);
    closebtn->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(contentsbtn);
    buttons->addWidget(prevbtn);
    buttons->addWidget(nextbtn);
    buttons->addStretch(1);
    buttons->addWidget(closebtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(helpview, 1);

    // The page first: it is what the operator came for. The buttons follow it.
    setTabOrder(helpview, contentsbtn);
    setTabOrder(contentsbtn, prevbtn);
    setTabOrder(prevbtn, nextbtn);
    setTabOrder(nextbtn, closebtn);

    connect(contentsbtn, &QPushButton::clicked, this, &HelpWindow::showContents);
    connect(prevbtn, &QPushButton::clicked, helpview, &QTextBrowser::backward);
    connect(nextbtn, &QPushButton::clicked, helpview, &QTextBrowser::forward);
    connect(closebtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpview, &QTextBrowser::backwardAvailable, prevbtn, &QWidget::setEnabled);
    connect(helpview, &QTextBrowser::forwardAvailable, nextbtn, &QWidget::setEnabled);
    // The signal comes after the page has loaded, so documentTitle() already belongs to the new
    // page. A page without a title gets the plain window title.
    connect(helpview, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = helpview->documentTitle();
        setWindowTitle(title.isEmpty() ? QStringLiteral("Vandrel Help")
                                       : QStringLiteral("Vandrel Help - ") + title);
    });
}

bool HelpWindow::showTopic(const QString& topic)
{
    // For "settings.html#organization" the hash is at 13: the page is the first 13 characters and
    // the fragment starts at 14. Without a hash the whole topic is the page.
    const qsizetype hash = topic.indexOf(u'#');
    const QString page = hash < 0 ? topic : topic.left(hash);
    const QString fragment = hash < 0 ? QString() : topic.mid(hash + 1);
    const QString file = m_helpDir + page;
    if (!QFileInfo(file).isFile()) {
        // Clearing the history also disables Back and Forward through their signals.
        helpview->clearHistory();
        // Both texts are escaped so that a "<" or "&" in a path is not read as markup, and the
        // two-argument arg() fills them in one pass, so a "%2" inside the page name stays as it
        // is.
        helpview->setHtml(
            QStringLiteral("<h1>Help page missing</h1><p>The help page %1 was not found in "
                           "the folder %2. Reinstalling Vandrel puts the help pages back.</p>")
                .arg(page.toHtmlEscaped(), QDir::toNativeSeparators(m_helpDir).toHtmlEscaped()));
        // setHtml sends no sourceChanged, so the title of the page before would stay without this.
        setWindowTitle(QStringLiteral("Vandrel Help"));
        return false;
    }
    // The fragment is added to the URL separately because fromLocalFile would take a "#" as part
    // of the file name.
    QUrl url = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
    if (!fragment.isEmpty())
        url.setFragment(fragment);
    helpview->setSource(url);
    // With the focus on the page, the arrow and paging keys scroll it at once.
    helpview->setFocus(Qt::OtherFocusReason);
    return true;
}

void HelpWindow::showContents()
{
    showTopic(QLatin1String(help::ContentsTopic));
}

} // namespace vandrel::gui
