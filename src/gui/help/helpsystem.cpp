/*
 * An event filter on the application catches a plain F1 press, asks topicFor for the page of the
 * widget that got the key, and shows it in a HelpWindow created once and reused. F1, the contents
 * call and direct calls all end in showTopic.
 */
#include "gui/help/helpsystem.h"

#include "gui/help/helptopics.h"
#include "gui/help/helpwindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace vandrel::gui {

HelpSystem::HelpSystem(const QString& helpDir, QWidget* owner) : QObject(owner)
{
    setObjectName(QStringLiteral("helpsystem"));
    m_helpfrm = new HelpWindow(helpDir, owner);
    qApp->installEventFilter(this);
}

HelpSystem::~HelpSystem()
{
    qApp->removeEventFilter(this);
}

HelpSystem* HelpSystem::of(const QWidget* window)
{
    // A HelpSystem is a direct child of its owner, so climbing the parents from any dialog below
    // that owner finds it; a null window gives null.
    for (const QWidget* w = window; w; w = w->parentWidget())
        if (auto* h = w->findChild<HelpSystem*>(QString(), Qt::FindDirectChildrenOnly))
            return h;
    return nullptr;
}

void HelpSystem::showTopic(const QString& topic)
{
    QWidget* modal = QApplication::activeModalWidget();
    const bool overModal = modal && modal != m_helpfrm;
    const Qt::WindowModality wanted = overModal ? Qt::ApplicationModal : Qt::NonModal;
    if (m_helpfrm->windowModality() != wanted) {
        // Modality can only change while the window is hidden.
        m_helpfrm->hide();
        m_helpfrm->setWindowModality(wanted);
    }
    m_helpfrm->showTopic(topic);
    m_helpfrm->show();
    m_helpfrm->raise();
    m_helpfrm->activateWindow();
}

void HelpSystem::showContents()
{
    showTopic(QLatin1String(help::ContentsTopic));
}

void HelpSystem::showHelpFor(const QWidget* focus)
{
    showTopic(help::topicFor(focus));
}

bool HelpSystem::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F1 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    // The filter also sees key events on non-widget objects such as QWindow; they pass on, and
    // help opens when the widget gets the key.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return false;
    // A held F1 is swallowed without loading the page again.
    if (!key->isAutoRepeat())
        showHelpFor(widget);
    return true;
}

} // namespace vandrel::gui
