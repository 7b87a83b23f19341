/*
 * Builds the labelled rows, the GMRS/HAM radio group and the push buttons of a form. The group's
 * two radio buttons send their events through a filter that turns arrow keys into a choice,
 * finding its target by the ids given when the group is built. The group box owns the button
 * group, which owns the filter, so deleting the box frees them all.
 */
#include "gui/widgets/formparts.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace vandrel::gui::formparts {

namespace {

// The arrow keys choose in a GMRS/HAM group: Left and Up GMRS, Right and Down HAM, with the
// focus on the one chosen. Qt's own arrow keys only move the focus while neither is chosen.
class ServiceArrowKeys : public QObject
{
public:
    explicit ServiceArrowKeys(QButtonGroup* group) : QObject(group), m_group(group) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<const QKeyEvent*>(event);
        // Keypad arrows carry KeypadModifier, so it is masked out first. With Ctrl, Shift or Alt
        // held the key goes on to the radio button untouched.
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        int id = -1;
        switch (key->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up:
            id = 0;
            break;
        case Qt::Key_Right:
        case Qt::Key_Down:
            id = 1;
            break;
        default:
            return false;
        }
        QAbstractButton* chosen = m_group->button(id);
        if (!chosen || !chosen->isEnabled())
            return false;
        chosen->setFocus(id == 0 ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        // click() also emits clicked(), as a mouse press would; an item already chosen is not
        // clicked again, so repeating the arrow announces nothing new.
        if (!chosen->isChecked())
            chosen->click();
        return true;
    }

private:
    QButtonGroup* m_group;
};

} // namespace

void addRow(QFormLayout* form, const QString& caption, QWidget* box)
{
    auto* label = new QLabel(caption, form->parentWidget());
    label->setBuddy(box);
    form->addRow(label, box);
}

QGroupBox* serviceGroup(const QString& caption, const char* name, QButtonGroup*& group,
                        QWidget* parent)
{
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    // Overwrites the caller's pointer. The ids 0 and 1 set below are the ones the arrow filter
    // looks up.
    group = new QButtonGroup(box);
    auto* gmrs = new QRadioButton(QStringLiteral("GMRS"), box);
    auto* ham = new QRadioButton(QStringLiteral("HAM"), box);
    group->addButton(gmrs, 0);
    group->addButton(ham, 1);
    auto* arrows = new ServiceArrowKeys(group);
    gmrs->installEventFilter(arrows);
    ham->installEventFilter(arrows);
    auto* items = new QHBoxLayout(box);
    items->addWidget(gmrs);
    items->addWidget(ham);
    items->addStretch();
    return box;
}

QPushButton* button(const QString& caption, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

} // namespace vandrel::gui::formparts
