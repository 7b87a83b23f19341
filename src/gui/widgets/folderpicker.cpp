/*
 * Puts a path box beside a folder button and supplies a default chooser, leaving the owner to
 * connect the button and use the answer.
 */
#include "gui/widgets/folderpicker.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

namespace vandrel::gui {

// Both widgets are children of window; the layout just places them.
FolderPicker::FolderPicker(const QString& title, const char* boxName, const char* buttonName,
                           QWidget* window)
    : m_box(new QLineEdit(window)), m_button(new QToolButton(window))
{
    m_box->setObjectName(QLatin1String(boxName));
    m_button->setObjectName(QLatin1String(buttonName));
    m_button->setIcon(window->style()->standardIcon(QStyle::SP_DirOpenIcon));
    m_button->setToolTip(QStringLiteral("Choose folder"));
    m_button->setAccessibleName(QStringLiteral("Choose folder"));
    // A tool button takes no focus by default; keyboard users need to reach it too.
    m_button->setFocusPolicy(Qt::StrongFocus);

    addWidget(m_box, 1);
    addWidget(m_button);

    // The box text is read on each call, so the dialog opens at the path shown at that moment.
    m_chooser = [window, title, box = m_box] {
        return QFileDialog::getExistingDirectory(window, title, box->text());
    };
}

} // namespace vandrel::gui
