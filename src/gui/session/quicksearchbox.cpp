#include "gui/session/quicksearchbox.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace vandrel::gui {

QuickSearchBox::QuickSearchBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // Completion is done here, to the first item in list order, as the operator expects.
    setCompleter(nullptr);
    lineEdit()->installEventFilter(this);
    connect(lineEdit(), &QLineEdit::textEdited, this, &QuickSearchBox::complete);
}

void QuickSearchBox::setItems(const QStringList& items)
{
    m_items = items;
    clear();
    clearEditText();
    addItems(items);
    if (!items.isEmpty())
        setCurrentIndex(0);
}

QString QuickSearchBox::selectedItem() const
{
    const QString text = currentText();
    if (text.isEmpty())
        return {};
    for (const QString& item : m_items)
        if (item.compare(text, Qt::CaseInsensitive) == 0)
            return item;
    return {};
}

void QuickSearchBox::complete(const QString& text)
{
    // Deleting must be able to shorten the text, so only a key that adds text completes.
    if (m_lastKeyDeletes || text.isEmpty())
        return;
    for (int i = 0; i < m_items.size(); ++i) {
        const QString& item = m_items.at(i);
        if (item.startsWith(text, Qt::CaseInsensitive)) {
            const QSignalBlocker block(lineEdit());
            setCurrentIndex(i);
            lineEdit()->setText(item);
            lineEdit()->setSelection(int(text.size()), int(item.size() - text.size()));
            return;
        }
    }
}

bool QuickSearchBox::takeKey(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        Q_EMIT enterPressed();
        return true;
    }
    m_lastKeyDeletes = key == Qt::Key_Backspace || key == Qt::Key_Delete;
    Q_EMIT keyTyped();
    return false;
}

void QuickSearchBox::keyPressEvent(QKeyEvent* event)
{
    // With the focus on the box, keys reach its edit only through here.
    if (takeKey(event))
        event->accept();
    else
        QComboBox::keyPressEvent(event);
}

bool QuickSearchBox::eventFilter(QObject* watched, QEvent* event)
{
    // Keys sent to the edit itself (accessibility tools, tests) pass here instead.
    if (watched == lineEdit() && event->type() == QEvent::KeyPress &&
        takeKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QComboBox::eventFilter(watched, event);
}

} // namespace vandrel::gui
