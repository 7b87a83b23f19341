/*
 * Wraps a single memo, bound to the script field of the data module's nets cursor, in a dialog
 * with a Close button. No net is passed in: the cursor's current row decides the text.
 */
#include "gui/session/netscriptdialog.h"

#include "core/data/datamodule.h"
#include "gui/widgets/fieldwidgets.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace vandrel::gui {

namespace nf = data::field::nets;

NetScriptDialog::NetScriptDialog(data::DataModule& dm, QWidget* parent)
    : QDialog(parent), DBMemo1(new FieldMemo(dm.nets, nf::script, this)),
      closebtn(new QPushButton(QStringLiteral("Close"), this))
{
    setObjectName(QStringLiteral("scriptfrm"));
    setWindowTitle(QStringLiteral("Net Script viewer"));

    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    DBMemo1->setAccessibleName(QStringLiteral("Net script"));
    DBMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    closebtn->setObjectName(QStringLiteral("closebtn"));
    // Push buttons in a QDialog are auto-default, so without this an Enter the memo leaves unused
    // could press Close.
    closebtn->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(closebtn);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBMemo1, 1);
    layout->addLayout(buttons);
    resize(560, 520);

    connect(closebtn, &QPushButton::clicked, this, &NetScriptDialog::closeWindow);
}

void NetScriptDialog::closeWindow()
{
    // Same result as Escape, so callers cannot tell the two apart.
    done(QDialog::Rejected);
}

} // namespace vandrel::gui
