#include "gui/session/sessioneditdialog.h"

#include "core/data/datamodule.h"
#include "core/licence/service.h"
#include "core/text/texthelpers.h"
#include "gui/app/context.h"
#include "gui/app/guard.h"
#include "gui/widgets/dialogkeys.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace vandrel::gui {

namespace sf = data::field::sessions;

namespace {

const QString& kGmrs = licence::kServiceGmrs;
const QString& kHam = licence::kServiceHam;

} // namespace

SessionEditDialog::SessionEditDialog(Prompter& prompter, data::DataModule& dm, QWidget* parent)
    : QDialog(parent), m_prompter(prompter), m_dm(dm)
{
    setObjectName(QStringLiteral("edsesfrm"));
    setWindowTitle(QStringLiteral("edsesfrm"));

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    const auto row = [this, form](const char* name, const QString& field, const QString& caption) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        if (const int length = m_dm.sessions.field(field).length; length > 0)
            edit->setMaxLength(length);
        connect(edit, &QLineEdit::textEdited, this, [this] { m_typed = true; });
        auto* label = new QLabel(caption, this);
        label->setBuddy(edit);
        form->addRow(label, edit);
        return edit;
    };
    datetxt = row("datetxt", sf::date, QStringLiteral("Date"));
    sestxt = row("sestxt", sf::netName, QStringLiteral("Session Name"));
    stxt = row("stxt", sf::startTime, QStringLiteral("Start Time"));
    contxt = row("contxt", sf::control, QStringLiteral("Net Control"));
    etxt = row("etxt", sf::endTime, QStringLiteral("End Time"));
    // The date box takes any length; the store says when the field cannot hold it.
    datetxt->setMaxLength(32767);
    sestxt->setMaxLength(100);
    stxt->setMaxLength(8);
    contxt->setMaxLength(50);
    etxt->setMaxLength(8);

    srvbox = new QGroupBox(QStringLiteral("Service type"), this);
    srvbox->setObjectName(QStringLiteral("srvbox"));
    m_srvgroup = new QButtonGroup(this);
    auto* gmrs = new QRadioButton(kGmrs, srvbox);
    auto* ham = new QRadioButton(kHam, srvbox);
    m_srvgroup->addButton(gmrs, 0);
    m_srvgroup->addButton(ham, 1);
    ham->setChecked(true);
    auto* columns = new QHBoxLayout(srvbox);
    columns->addWidget(gmrs, 1);
    columns->addWidget(ham, 1);

    savebtn = new QPushButton(QStringLiteral("Save"), this);
    savebtn->setObjectName(QStringLiteral("savebtn"));
    closebtn = new QPushButton(QStringLiteral("Close"), this);
    closebtn->setObjectName(QStringLiteral("closebtn"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(savebtn);
    buttons->addWidget(closebtn);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(srvbox);
    layout->addStretch(1);
    layout->addLayout(buttons);
    setMinimumWidth(460);

    QWidget* order[] = {datetxt, sestxt, stxt, contxt, etxt, gmrs, ham, savebtn, closebtn};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(m_srvgroup, &QButtonGroup::idClicked, this, [this] { m_srvChosen = true; });
    // A choice made for one session is not one for the next, nor what was typed.
    connectGuarded(m_prompter, &m_dm.sessions, &data::TableCursor::currentChanged, this, [this] {
        m_srvChosen = false;
        showStored();
    });
    connectGuarded(m_prompter, &m_dm.sessions, &data::TableCursor::dataChanged, this,
                   &SessionEditDialog::followStored);
    // Enter stores what was typed, as the operator expects of a finished entry.
    setEnterButton(this, savebtn);
    connectGuarded(m_prompter, savebtn, &QPushButton::clicked, this,
                   &SessionEditDialog::saveSession);
    connectGuarded(m_prompter, closebtn, &QPushButton::clicked, this,
                   &SessionEditDialog::closeWindow);
}

int SessionEditDialog::srvboxIndex() const
{
    return m_srvgroup->checkedId() == 0 ? 0 : 1;
}

void SessionEditDialog::setSrvboxIndex(int index)
{
    m_srvgroup->button(index == 0 ? 0 : 1)->setChecked(true);
}

void SessionEditDialog::showStored()
{
    m_shown = m_dm.shownSessionRecord();
    const data::Session s = m_shown.value_or(data::Session{});
    const QList<std::pair<QLineEdit*, QString>> boxes{{datetxt, s.date},
                                                      {sestxt, s.netName},
                                                      {stxt, s.startTime},
                                                      {contxt, s.control},
                                                      {etxt, s.endTime}};
    for (const auto& [box, text] : boxes) {
        if (box->text() != text)
            box->setText(text);
    }
    m_typed = false;
}

void SessionEditDialog::followStored()
{
    const std::optional<data::Session> now = m_dm.shownSessionRecord();
    const bool same = now && m_shown && now->rowid == m_shown->rowid;
    if (!same || (!m_typed && now != m_shown))
        showStored();
}

void SessionEditDialog::showEvent(QShowEvent* event)
{
    // A new showing starts from the stored row and type; a restore after minimising keeps
    // what was typed and chosen.
    if (!event->spontaneous()) {
        m_srvChosen = false;
        showStored();
    }
    // Shown behind another window it may not become active at once: show the row's type now.
    onActivated();
    QDialog::showEvent(event);
}

void SessionEditDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        onActivated();
}

void SessionEditDialog::onActivated()
{
    // Looking at another window and coming back must not undo the operator's choice.
    if (m_srvChosen)
        return;
    setSrvboxIndex(m_shown && m_shown->service == kGmrs ? 0 : 1);
}

void SessionEditDialog::saveSession()
{
    // Without a session there is nothing to store (and no nameless one is made).
    if (!m_shown) {
        accept();
        return;
    }
    data::Session edited = *m_shown;
    edited.date = datetxt->text();
    edited.netName = sestxt->text();
    edited.startTime = stxt->text();
    edited.control = propercase(contxt->text());
    edited.endTime = etxt->text();
    // A new service type is a change like any typed one, even when nothing was typed.
    edited.service = srvboxIndex() == 0 ? kGmrs : kHam;
    if (edited == *m_shown) {
        accept();
        return;
    }
    contxt->setText(edited.control);
    // A refused or failed store leaves the window open with what was typed.
    const data::Outcome stored = m_dm.store().saveSession(edited);
    if (!stored.stored()) {
        m_prompter.error(stored.message);
        return;
    }
    // A store shows the newest session again, as it always has.
    if (m_dm.sessions.isActive() && !m_dm.sessions.isEditing())
        m_dm.sessions.first();
    showStored();
    accept();
}

void SessionEditDialog::closeWindow()
{
    reject();
}

void SessionEditDialog::reject()
{
    showStored();
    QDialog::reject();
}

} // namespace vandrel::gui
