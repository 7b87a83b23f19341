/*
 * Builds captioned rows, a service radio group and buttons for entry forms. What is made here gets
 * a Qt parent, which deletes it, and the names passed in become object names by which the group
 * box and buttons can be found.
 */
#include "gui/widgets/formparts.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace vandrel::gui::formparts {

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
    // Overwrites the caller's pointer. The box owns the group, so it must not be used after the
    // box is gone.
    group = new QButtonGroup(box);
    auto* gmrs = new QRadioButton(QStringLiteral("GMRS"), box);
    auto* ham = new QRadioButton(QStringLiteral("HAM"), box);
    group->addButton(gmrs, 0);
    group->addButton(ham, 1);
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
