/*
 * Shows one net's script as read-only text, with the session's values filled in when there are
 * some. The setters store what they are given and, like the nets model's change signals, end in
 * showScript(), which builds the text anew from the name, the model and the values. A count is
 * taken only once values are set, so setSessionValues() has to come before setCount().
 */
#include "gui/session/netscriptdialog.h"

#include "core/data/netsmodel.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vandrel::gui {

NetScriptDialog::NetScriptDialog(data::NetsModel& nets, QWidget* parent)
    : QDialog(parent), m_nets(nets), DBMemo1(new QPlainTextEdit(this)),
      closebtn(new QPushButton(QStringLiteral("Close"), this))
{
    setObjectName(QStringLiteral("scriptfrm"));
    setWindowTitle(QStringLiteral("Net Script viewer"));

    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    DBMemo1->setAccessibleName(QStringLiteral("Net script"));
    DBMemo1->setReadOnly(true);
    DBMemo1->setTabChangesFocus(true);
    DBMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    closebtn->setObjectName(QStringLiteral("closebtn"));
    closebtn->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(closebtn);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBMemo1, 1);
    layout->addLayout(buttons);
    resize(560, 520);

    connect(closebtn, &QPushButton::clicked, this, &NetScriptDialog::closeWindow);
    // The nets are few: any change to them shows the script again.
    connect(&m_nets, &QAbstractItemModel::dataChanged, this, &NetScriptDialog::showScript);
    connect(&m_nets, &QAbstractItemModel::modelReset, this, &NetScriptDialog::showScript);
    connect(&m_nets, &QAbstractItemModel::rowsInserted, this, &NetScriptDialog::showScript);
    connect(&m_nets, &QAbstractItemModel::rowsRemoved, this, &NetScriptDialog::showScript);
    connect(&m_nets, &QAbstractItemModel::rowsMoved, this, &NetScriptDialog::showScript);
}

void NetScriptDialog::showNetNamed(const QString& name)
{
    m_name = name;
    showScript();
}

void NetScriptDialog::setSessionValues(std::optional<console::ScriptValues> values)
{
    m_values = std::move(values);
    showScript();
}

// Without session values the count is dropped, not kept for later. With a held count of 12,
// another 12 changes nothing, while 13 is stored and the script filled again.
void NetScriptDialog::setCount(int count)
{
    if (!m_values || m_values->count == count)
        return;
    m_values->count = count;
    showScript();
}

// The row is looked up by name on each call, since inserted, removed or moved nets shift row
// numbers. A negative row leaves the text empty.
void NetScriptDialog::showScript()
{
    const int row = m_nets.rowNamed(m_name);
    const QString held = row >= 0 ? m_nets.netAt(row).script : QString();
    const QString script = m_values ? console::fillScript(held, *m_values) : held;
    // Setting the text anew would lose the reader's scroll position, so a change that leaves this
    // script alone, such as an edit to another net, must not touch it.
    if (script != DBMemo1->toPlainText())
        DBMemo1->setPlainText(script);
}

void NetScriptDialog::closeWindow()
{
    done(QDialog::Rejected);
}

} // namespace vandrel::gui
