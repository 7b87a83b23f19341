/*
 * Offers call signs in a list laid over the parent window and reports the one taken. offer()
 * fills, places and shows the list; from then on the event filter reads the keys meant for the
 * box, while keyPressEvent() serves when the list itself has the focus. Both hand Enter to take(),
 * which closes the list and then emits chosen(). A hidden list lets the box's keys through
 * untouched.
 */
#include "gui/session/callchoicelist.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

namespace vandrel::gui {

CallChoiceList::CallChoiceList(QComboBox* box, QWidget* parent) : QListWidget(parent), m_box(box)
{
    setObjectName(QStringLiteral("callchoices"));
    setAccessibleName(QStringLiteral("Did you mean"));
    // Clicking a call takes it and leaves the keyboard in the Quick Search box; Tab still
    // reaches the list, where Enter and Escape do what they do from the box.
    setFocusPolicy(Qt::TabFocus);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    hide();
    box->installEventFilter(this);
    // A key may be delivered to the box or to its edit, so both are watched. The edit is looked up
    // just this once: one set on the box later would not be.
    if (box->lineEdit())
        box->lineEdit()->installEventFilter(this);
    connect(this, &QListWidget::itemClicked, this, &CallChoiceList::take);
    // dismiss() hides before it clears, so the row falling to -1 is not announced. Rows count from
    // 0: row 1 of 3 reads "2 of 3".
    connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && isVisible())
            Q_EMIT choiceShown(QStringLiteral("Did you mean %1? %2 of %3; Enter checks it in, "
                                              "Escape closes the list.")
                                   .arg(item(row)->text())
                                   .arg(row + 1)
                                   .arg(count()));
    });
}

void CallChoiceList::offer(const std::vector<CallChoice>& choices)
{
    clear();
    for (const CallChoice& c : choices) {
        auto* row = new QListWidgetItem(c.callsign, this);
        if (c.onRoster)
            row->setToolTip(QStringLiteral("On the roster"));
    }
    if (choices.empty()) {
        dismiss();
        return;
    }
    place();
    show();
    raise();
    // The first row is chosen silently: the main window has just put a text about these calls in
    // the status line, and choiceShown would replace it.
    const QSignalBlocker quiet(this);
    setCurrentRow(0);
}

void CallChoiceList::dismiss()
{
    hide();
    clear();
}

QStringList CallChoiceList::offered() const
{
    QStringList calls;
    for (int i = 0; i < count(); ++i)
        calls << item(i)->text();
    return calls;
}

// Needs at least one row, which offer() ensures, and a box that lies inside the parent, as mapTo()
// requires. With 13 calls, rows 18 high and a frame of 1, the height is 10 * 18 + 2 = 182.
void CallChoiceList::place()
{
    // Over what lies below the box, as a drop-down list would be, at most ten rows high.
    QWidget* over = parentWidget();
    const QPoint under = m_box->mapTo(over, QPoint(0, m_box->height()));
    const int rows = std::min(count(), 10);
    const int rowHeight = std::max(sizeHintForRow(0), fontMetrics().height());
    resize(m_box->width(), rows * rowHeight + 2 * frameWidth());
    move(under);
}

void CallChoiceList::take(QListWidgetItem* item)
{
    if (!item)
        return;
    // Copied first, because dismiss() clears the list and so deletes the item.
    const QString call = item->text();
    dismiss();
    Q_EMIT chosen(call);
}

void CallChoiceList::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        take(currentItem());
        break;
    case Qt::Key_Escape:
        dismiss();
        m_box->setFocus(Qt::OtherFocusReason);
        break;
    default:
        QListWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void CallChoiceList::focusOutEvent(QFocusEvent* event)
{
    QListWidget::focusOutEvent(event);
    // Going back to the box keeps the offer open; focus moving anywhere else outside the list ends
    // it.
    if (QApplication::focusWidget() != m_box && !isAncestorOf(QApplication::focusWidget()))
        dismiss();
}

// Returning true keeps a key from the box. Plain Enter must be kept, or the box would also act on
// the text typed in it.
bool CallChoiceList::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && isVisible() && watched == m_box &&
        QApplication::focusWidget() != this) {
        // The operator went elsewhere: the offer is over.
        dismiss();
        return false;
    }
    if (event->type() != QEvent::KeyPress || !isVisible())
        return QListWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Down:
        // Stops at the last row instead of wrapping: with 3 calls, row 2 gives min(3, 2) = 2. Up
        // stops at row 0 likewise.
        setCurrentRow(std::min(currentRow() + 1, count() - 1));
        return true;
    case Qt::Key_Up:
        setCurrentRow(std::max(currentRow() - 1, 0));
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (key->modifiers() & Qt::ControlModifier)
            break; // logs the call as typed
        take(currentItem());
        return true;
    case Qt::Key_Escape:
        dismiss();
        return true;
    default:
        // Modifier keys alone leave the list; a key that types starts another call.
        if (key->text().isEmpty() && key->key() != Qt::Key_Backspace &&
            key->key() != Qt::Key_Delete)
            return false;
        break;
    }
    dismiss();
    return false;
}

} // namespace vandrel::gui
