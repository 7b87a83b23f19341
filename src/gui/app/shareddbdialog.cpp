#include "gui/app/shareddbdialog.h"

#include "core/app/errors.h"
#include "core/app/prompter.h"
#include "gui/app/guard.h"
#include "gui/widgets/dialogkeys.h"
#include "gui/widgets/formparts.h"
#include "gui/widgets/notelabel.h"
#include "gui/widgets/placement.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>
#include <utility>

namespace vandrel::gui {

namespace {

constexpr int FieldChars = 255;

QLineEdit* edit(const char* name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(FieldChars);
    return e;
}

const QString kNote = QStringLiteral(
    "Vandrel never stores the password of the server. The PostgreSQL client library (libpq) "
    "reads it from the file .pgpass in your home folder, which must have mode 0600 (readable "
    "by you alone) and holds a line host:port:database:user:password, or from a PostgreSQL "
    "service file. A connection to a server on another machine always uses TLS, with the "
    "server's certificate verified against ~/.postgresql/root.crt. The choice takes effect "
    "when Vandrel is started again.");

} // namespace

SharedDbDialog::SharedDbDialog(AppPaths paths, Prompter& prompter, QWidget* parent)
    : PreparedDialog(parent), m_paths(std::move(paths)), m_prompter(prompter),
      m_problemlbl(new QLabel(this)),
      m_usebox(new QGroupBox(QStringLiteral("Net data of this station"), this)),
      m_localbtn(
          new QRadioButton(QStringLiteral("This station's own database (net.db)"), m_usebox)),
      m_sharedbtn(
          new QRadioButton(QStringLiteral("A shared database on a PostgreSQL server"), m_usebox)),
      m_serverbox(new QGroupBox(QStringLiteral("PostgreSQL server"), this)),
      m_hosttxt(edit("hosttxt", m_serverbox)), m_portbox(new QSpinBox(m_serverbox)),
      m_dbtxt(edit("dbtxt", m_serverbox)), m_usertxt(edit("usertxt", m_serverbox)),
      m_notelbl(new NoteLabel(kNote, this)),
      m_okbtn(formparts::button(QStringLiteral("OK"), "okbtn", this)),
      m_cancelbtn(formparts::button(QStringLiteral("Cancel"), "cancelbtn", this))
{
    setObjectName(QStringLiteral("sharedfrm"));
    setWindowTitle(QStringLiteral("Shared Database"));

    // Says what is wrong with the file found; shown only then.
    m_problemlbl->setObjectName(QStringLiteral("problemlbl"));
    m_problemlbl->setWordWrap(true);
    m_problemlbl->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_problemlbl->hide();

    m_usebox->setObjectName(QStringLiteral("usebox"));
    m_localbtn->setObjectName(QStringLiteral("localbtn"));
    m_sharedbtn->setObjectName(QStringLiteral("sharedbtn"));
    m_localbtn->setChecked(true);
    auto* choices = new QVBoxLayout(m_usebox);
    choices->addWidget(m_localbtn);
    choices->addWidget(m_sharedbtn);

    m_serverbox->setObjectName(QStringLiteral("serverbox"));
    m_hosttxt->setPlaceholderText(QStringLiteral("db.example.org, 192.0.2.10 or /run/postgresql"));
    m_portbox->setObjectName(QStringLiteral("portbox"));
    m_portbox->setRange(1, 65535);
    m_portbox->setValue(SharedDbSettings{}.port);
    auto* form = new QFormLayout(m_serverbox);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    formparts::addRow(form, QStringLiteral("Host"), m_hosttxt);
    formparts::addRow(form, QStringLiteral("Port"), m_portbox);
    formparts::addRow(form, QStringLiteral("Database"), m_dbtxt);
    formparts::addRow(form, QStringLiteral("User name"), m_usertxt);

    m_notelbl->setObjectName(QStringLiteral("notelbl"));
    m_notelbl->setWordWrap(true);

    // A click on OK leaves the focus where it is: a port box losing it would put its last
    // good number back in place of what was typed, and OK would save that unseen.
    m_okbtn->setFocusPolicy(Qt::TabFocus);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_okbtn);
    buttons->addWidget(m_cancelbtn);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_problemlbl);
    layout->addWidget(m_usebox);
    layout->addWidget(m_serverbox);
    layout->addWidget(m_notelbl);
    layout->addLayout(buttons);
    setMinimumWidth(520);

    setEnterButton(this, m_okbtn);
    m_portbox->installEventFilter(this);
    connectGuarded(m_prompter, m_sharedbtn, &QRadioButton::toggled, this,
                   &SharedDbDialog::showServerEnabled);
    connectGuarded(m_prompter, m_okbtn, &QPushButton::clicked, this, &SharedDbDialog::saveChoice);
    connectGuarded(m_prompter, m_cancelbtn, &QPushButton::clicked, this, &QDialog::reject);
    showServerEnabled();
}

void SharedDbDialog::showEvent(QShowEvent* event)
{
    if (!event->spontaneous())
        centreFirstShowing(this);
    PreparedDialog::showEvent(event);
}

void SharedDbDialog::prepareForShow()
{
    const SharedDbLoad load = loadSharedDbChoice(m_paths);
    m_problemlbl->setText(load.problem);
    m_problemlbl->setVisible(!load.problem.isEmpty());
    // Read out as the window opens, before the first choice button.
    setAccessibleDescription(load.problem);
    const SharedDbChoice& choice = load.choice;
    (choice.useShared ? m_sharedbtn : m_localbtn)->setChecked(true);
    m_hosttxt->setText(choice.server.host);
    m_portbox->setValue(choice.server.port);
    m_dbtxt->setText(choice.server.database);
    m_usertxt->setText(choice.server.user);
    showServerEnabled();
    (choice.useShared ? m_sharedbtn : m_localbtn)->setFocus();
}

SharedDbChoice SharedDbDialog::shownChoice() const
{
    SharedDbChoice choice;
    choice.useShared = m_sharedbtn->isChecked();
    choice.server.host = m_hosttxt->text();
    // A number outside the box's range, or none, is no port: 0 has the check say so.
    choice.server.port = m_portbox->hasAcceptableInput() ? m_portbox->value() : 0;
    choice.server.database = m_dbtxt->text();
    choice.server.user = m_usertxt->text();
    return choice;
}

void SharedDbDialog::saveChoice()
{
    const SharedDbChoice choice = shownChoice();
    if (const QString problem = sharedDbProblem(choice); !problem.isEmpty()) {
        m_prompter.message(problem);
        if (QWidget* box = boxOf(sharedDbProblemField(choice))) {
            box->setFocus();
            if (auto* line = qobject_cast<QLineEdit*>(box))
                line->selectAll();
            else if (auto* spin = qobject_cast<QSpinBox*>(box))
                spin->selectAll();
        }
        return;
    }
    try {
        saveSharedDbChoice(m_paths, choice);
    } catch (const Error& e) {
        m_prompter.error(e.text());
        return;
    }
    done(QDialog::Accepted);
}

bool SharedDbDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the port box would first put its last good number back in place of one that
    // is no port; OK refuses that one instead.
    if (watched == m_portbox && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !m_portbox->hasAcceptableInput()) {
            guarded(m_prompter, [this] { saveChoice(); });
            return true;
        }
    }
    return PreparedDialog::eventFilter(watched, event);
}

void SharedDbDialog::showServerEnabled()
{
    m_serverbox->setEnabled(m_sharedbtn->isChecked());
}

QWidget* SharedDbDialog::boxOf(SharedDbField field) const
{
    switch (field) {
    case SharedDbField::Host:
        return m_hosttxt;
    case SharedDbField::Port:
        return m_portbox;
    case SharedDbField::Database:
        return m_dbtxt;
    case SharedDbField::User:
        return m_usertxt;
    case SharedDbField::None:
        break;
    }
    return nullptr;
}

} // namespace vandrel::gui
