#include "gui/app/widgetprompter.h"

#include "gui/session/warnfrm.h"

#include <QMessageBox>

namespace vandrel::gui {

WidgetPrompter::WidgetPrompter(QWidget* parent) : m_parent(parent) {}

WidgetPrompter::~WidgetPrompter()
{
    // Without a parent the window is ours to delete; with one, the parent deletes it.
    if (m_warnfrm && !m_warnfrm->parent())
        delete m_warnfrm.data();
}

void WidgetPrompter::message(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Vandrel"), text, QMessageBox::Ok,
                    m_parent);
    box.exec();
}

int WidgetPrompter::warning(const QString& text)
{
    Twarnfrm* dialog = warnfrm();
    dialog->setMessage(text);
    dialog->setCancelDefault(false);
    dialog->exec();
    return dialog->outcome();
}

int WidgetPrompter::confirmDelete(const QString& text)
{
    Twarnfrm* dialog = warnfrm();
    dialog->setMessage(text);
    dialog->setCancelDefault(true);
    dialog->exec();
    return dialog->outcome();
}

void WidgetPrompter::error(const QString& text)
{
    QMessageBox::critical(m_parent, QStringLiteral("Error"), text);
}

Twarnfrm* WidgetPrompter::warnfrm()
{
    if (!m_warnfrm)
        m_warnfrm = new Twarnfrm(m_parent);
    return m_warnfrm;
}

} // namespace vandrel::gui
