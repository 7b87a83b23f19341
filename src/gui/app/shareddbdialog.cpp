/*
 * Lets the user choose between the station's own net.db and a shared PostgreSQL database, and
 * copies the local data to that server on request. The controls are read in one place,
 * shownChoice(), and its result feeds the check, the saving, the copy and the state of the copy
 * button. A copy runs as a job that reports back through signals. While m_job is set, the controls
 * are disabled and saving, closing and a second copy are refused; copyEnded() clears it and frees
 * the window. The copy uses the server as typed, whether or not it was saved.
 */
#include "gui/app/shareddbdialog.h"

#include "core/app/errors.h"
#include "core/app/prompter.h"
#include "core/data/pgsql.h"
#include "core/transfer/sharedcopy.h"
#include "gui/app/guard.h"
#include "gui/widgets/dialogkeys.h"
#include "gui/widgets/formparts.h"
#include "gui/widgets/notelabel.h"
#include "gui/widgets/placement.h"
#include "gui/widgets/valuelabel.h"

#include <QFormLayout>
#include <QGridLayout>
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

// Takes the parent as an argument, so that the edits can sit inside the server box and be disabled
// together with it.
QLineEdit* edit(const char* name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(FieldChars);
    return e;
}

// Tells the user how the password and the server certificate are handled, so a change to the way
// connections are made must be matched here.
const QString kNote = QStringLiteral(
    "Vandrel never stores the password of the server. The PostgreSQL client library (libpq) "
    "reads it from the file .pgpass in your home folder, which must have mode 0600 (readable "
    "by you alone) and holds a line host:port:database:user:password, or from a PostgreSQL "
    "service file. A connection to a server on another machine always uses TLS, with the "
    "server's certificate verified against ~/.postgresql/root.crt. The choice takes effect "
    "when Vandrel is started again.");

// Makes the same promise about matching rows as the question in startCopy(); keep the two in step.
const QString kCopyNote = QStringLiteral(
    "Puts this station's nets, people, sessions and check-ins (net.db) on the server above, "
    "as an import would: what the server holds already is matched, never added twice.");

// A count of copied rows, read out under its caption.
ValueLabel* makeCounter(const char* name, const QString& caption, QWidget* parent)
{
    auto* l = new ValueLabel(QStringLiteral("0"), parent);
    l->setObjectName(QLatin1String(name));
    // The constructor takes the visible title from accessibleName(), so the caption is written
    // down once for the eye and the screen reader.
    l->setCaption(caption);
    l->setMinimumWidth(40);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// Gives the words for the progress line, as in "Copying the people...". The check-ins case leaves
// the switch for the last return, so the function returns a text on each path while the switch
// still names each table.
QString tableWords(NetTable table)
{
    switch (table) {
    case NetTable::Members:
        return QStringLiteral("people");
    case NetTable::Nets:
        return QStringLiteral("nets");
    case NetTable::Sessions:
        return QStringLiteral("sessions");
    case NetTable::Checkins:
        break;
    }
    return QStringLiteral("check-ins");
}

} // namespace

// The group boxes are passed as parents to the controls inside them, so the class must declare
// each box before its controls: members are built in declaration order. The counters must stand in
// the order of the NetTable values, because counter() uses the value as an index.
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
      m_copybox(new QGroupBox(QStringLiteral("Copy to the shared database"), this)),
      m_copybtn(
          formparts::button(QStringLiteral("Copy This Station's Data..."), "copybtn", m_copybox)),
      m_copylbl(new QLabel(m_copybox)),
      m_counters{makeCounter("mcnt", QStringLiteral("People"), m_copybox),
                 makeCounter("ncnt", QStringLiteral("Nets"), m_copybox),
                 makeCounter("scnt", QStringLiteral("Sessions"), m_copybox),
                 makeCounter("ccnt", QStringLiteral("Check-ins"), m_copybox)},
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
    // A choice to start from until prepareForShow() sets the stored one.
    m_localbtn->setChecked(true);
    auto* choices = new QVBoxLayout(m_usebox);
    choices->addWidget(m_localbtn);
    choices->addWidget(m_sharedbtn);

    m_serverbox->setObjectName(QStringLiteral("serverbox"));
    m_hosttxt->setPlaceholderText(QStringLiteral("db.example.org, 192.0.2.10 or /run/postgresql"));
    m_portbox->setObjectName(QStringLiteral("portbox"));
    // Leaves out 0, which shownChoice() can therefore use to mean that no usable port was typed.
    m_portbox->setRange(1, 65535);
    // Takes the default from a fresh settings object, so the port number is not repeated here.
    m_portbox->setValue(SharedDbSettings{}.port);
    auto* form = new QFormLayout(m_serverbox);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    formparts::addRow(form, QStringLiteral("Host"), m_hosttxt);
    formparts::addRow(form, QStringLiteral("Port"), m_portbox);
    formparts::addRow(form, QStringLiteral("Database"), m_dbtxt);
    formparts::addRow(form, QStringLiteral("User name"), m_usertxt);

    m_notelbl->setObjectName(QStringLiteral("notelbl"));
    m_notelbl->setWordWrap(true);

    m_copybox->setObjectName(QStringLiteral("copybox"));
    auto* copyNote = new QLabel(kCopyNote, m_copybox);
    copyNote->setObjectName(QStringLiteral("copynotelbl"));
    copyNote->setWordWrap(true);
    // Like OK: a click keeps the focus in the port box, whose text the copy checks.
    m_copybtn->setFocusPolicy(Qt::TabFocus);
    m_copylbl->setObjectName(QStringLiteral("copylbl"));
    auto* copyRow = new QHBoxLayout;
    copyRow->addWidget(m_copybtn);
    copyRow->addWidget(m_copylbl, 1);
    auto* counts = new QGridLayout;
    // Counter i takes two grid columns, its title in 2i and its number in 2i + 1: the last one, i
    // = 3, sits in columns 6 and 7.
    for (int i = 0; i < static_cast<int>(m_counters.size()); ++i) {
        ValueLabel* count = m_counters.at(static_cast<std::size_t>(i));
        auto* title = new QLabel(count->accessibleName(), m_copybox);
        title->setObjectName(count->objectName() + QStringLiteral("lbl"));
        counts->addWidget(title, 0, 2 * i);
        counts->addWidget(count, 0, 2 * i + 1);
    }
    counts->setHorizontalSpacing(12);
    // Column 8 is the empty one after the four pairs; it takes the spare width and keeps the
    // counters together on the left.
    counts->setColumnStretch(8, 1);
    auto* copyLayout = new QVBoxLayout(m_copybox);
    copyLayout->addWidget(copyNote);
    copyLayout->addLayout(copyRow);
    copyLayout->addLayout(counts);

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
    layout->addWidget(m_copybox);
    layout->addLayout(buttons);
    setMinimumWidth(520);

    setEnterButton(this, m_okbtn);
    // Lets eventFilter() see the keys of the port box before the box acts on them.
    m_portbox->installEventFilter(this);
    // One radio button is enough to watch: the two exclude each other, so this one toggles
    // whichever is chosen.
    connectGuarded(m_prompter, m_sharedbtn, &QRadioButton::toggled, this,
                   &SharedDbDialog::showServerEnabled);
    // The copy button follows what is typed.
    for (QLineEdit* box : {m_hosttxt, m_dbtxt, m_usertxt})
        connectGuarded(m_prompter, box, &QLineEdit::textChanged, this,
                       &SharedDbDialog::showServerEnabled);
    // Follows the text and not the value: while the text is no valid port the value need not
    // change, yet the copy button has to go off.
    connectGuarded(m_prompter, m_portbox, &QSpinBox::textChanged, this,
                   &SharedDbDialog::showServerEnabled);
    connectGuarded(m_prompter, m_copybtn, &QPushButton::clicked, this, &SharedDbDialog::startCopy);
    connectGuarded(m_prompter, m_okbtn, &QPushButton::clicked, this, &SharedDbDialog::saveChoice);
    connectGuarded(m_prompter, m_cancelbtn, &QPushButton::clicked, this, &QDialog::reject);
    // Sets the first state, as none of the signals connected above has fired yet.
    showServerEnabled();
}

// Ends a job that still exists while the dialog and its labels are whole, not during the cleanup
// of the base classes. Without a job the pointer is null and nothing happens.
SharedDbDialog::~SharedDbDialog()
{
    delete m_job;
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
    // The choice is shown even when there is a problem, so the user sees what the program goes by.
    const SharedDbChoice& choice = load.choice;
    (choice.useShared ? m_sharedbtn : m_localbtn)->setChecked(true);
    m_hosttxt->setText(choice.server.host);
    // The box clamps what it is given to its range, so a stored 0 would show as 1.
    m_portbox->setValue(choice.server.port);
    m_dbtxt->setText(choice.server.database);
    m_usertxt->setText(choice.server.user);
    // Called outright, because setting a control to the value it already has emits no signal.
    showServerEnabled();
    (choice.useShared ? m_sharedbtn : m_localbtn)->setFocus();
}

// Collects the server fields even when the local database is chosen, so they are handed on for
// saving along with the choice. With the port box emptied, the port comes out as 0; with 5432 in
// it, as 5432.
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

// Returns true when the choice was refused, in which case the user has been told already and the
// caller just stops. The box at fault gets the focus with its text selected, so that typing
// replaces it.
bool SharedDbDialog::refuseUnusable(const SharedDbChoice& choice)
{
    const QString problem = sharedDbProblem(choice);
    if (problem.isEmpty())
        return false;
    m_prompter.message(problem);
    // Null when the problem belongs to no single box; then the message alone has to do.
    if (QWidget* box = boxOf(sharedDbProblemField(choice))) {
        box->setFocus();
        if (auto* line = qobject_cast<QLineEdit*>(box))
            line->selectAll();
        else if (auto* spin = qobject_cast<QSpinBox*>(box))
            spin->selectAll();
    }
    return true;
}

// Reached from the OK button and from Enter in the port box, so it tests for a running copy itself
// and does not rely on OK being disabled.
void SharedDbDialog::saveChoice()
{
    // The window stays until the copy has ended.
    if (m_job)
        return;
    const SharedDbChoice choice = shownChoice();
    if (refuseUnusable(choice))
        return;
    try {
        saveSharedDbChoice(m_paths, choice);
    } catch (const Error& e) {
        // The window stays open with what was typed, so that saving can be tried again.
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
        // The cast holds because the event type was tested first.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !m_portbox->hasAcceptableInput()) {
            // This call does not come through connectGuarded(), so it is wrapped by hand. With an
            // unusable port, saveChoice() reads 0 and has it refused.
            guarded(m_prompter, [this] { saveChoice(); });
            // Swallows the key, so the spin box does not get to correct its text. Enter on a valid
            // port falls through to the usual handling.
            return true;
        }
    }
    return PreparedDialog::eventFilter(watched, event);
}

// Runs on each change of the text, so it checks the choice silently and leaves messages to
// refuseUnusable(). The test of m_job keeps the copy button off during a copy, whatever triggers
// the call.
void SharedDbDialog::showServerEnabled()
{
    m_serverbox->setEnabled(m_sharedbtn->isChecked());
    const SharedDbChoice choice = shownChoice();
    m_copybtn->setEnabled(!m_job && choice.useShared && sharedDbProblem(choice).isEmpty());
}

// Checks the choice, asks the user, then starts the job. m_job is set only after the start has
// succeeded, so leaving early at any point keeps the window usable.
void SharedDbDialog::startCopy()
{
    if (m_job)
        return;
    const SharedDbChoice choice = shownChoice();
    if (!choice.useShared || refuseUnusable(choice))
        return;
    const QString server = data::serverName(choice.server);
    // Any answer but WarningOk ends here, before the counters or the job are touched.
    if (m_prompter.warning(
            QStringLiteral("Copy this station's nets, people, sessions and check-ins (net.db) "
                           "to the shared database at ") +
            server +
            QStringLiteral("?\n\nRows the shared database holds already are matched as an import "
                           "matches them and are not added twice. The shared database keeps "
                           "one check-in per call sign of a session: where net.db holds two "
                           "under different names, the later is kept. Nothing is copied unless "
                           "all of it is.")) != WarningOk)
        return;

    // Clears the figures of an earlier copy.
    showCounts({});
    // The worker opens net.db by its path and the server with the settings typed here.
    auto* job = new SharedCopyJob(m_paths.file(QStringLiteral("net.db")), choice.server, this);
    // All three signals are connected before start(), so that no report of the job can be missed.
    connectGuarded(m_prompter, job, &SharedCopyJob::tableStarted, this, [this](NetTable t) {
        m_copylbl->setText(QStringLiteral("Copying the ") + tableWords(t) + QStringLiteral("..."));
    });
    connectGuarded(m_prompter, job, &SharedCopyJob::tableDone, this,
                   [this](NetTable t, int rows) { counter(t)->setValue(QString::number(rows)); });
    connectGuarded(m_prompter, job, &SharedCopyJob::finished, this,
                   [this](const MergeOutcome& outcome) { copyEnded(outcome); });
    try {
        job->start();
    } catch (...) {
        // The job is not in m_job yet, so nothing else would release it before the dialog goes.
        // The exception then travels on to the guarded slot.
        delete job;
        throw;
    }
    // From here on the window counts as copying; copyEnded() needs the pointer to release the job.
    m_job = job;
    // Kept for the report in copyEnded(), which names the server the rows went to.
    m_copyServer = choice.server;
    setCopying(true);
}

// Switches the window between copying and idle. When going idle, m_job must be null already, or
// showServerEnabled() would leave the copy button disabled.
void SharedDbDialog::setCopying(bool on)
{
    // The settings the copy uses stay as they are shown until it has ended.
    const QList<QWidget*> controls{m_usebox, m_okbtn, m_cancelbtn};
    for (QWidget* w : controls)
        w->setEnabled(!on);
    if (on) {
        m_serverbox->setEnabled(false);
        m_copybtn->setEnabled(false);
        setCursor(Qt::BusyCursor);
    } else {
        m_copylbl->clear();
        showServerEnabled();
        unsetCursor();
        // Disabling the button took the focus away from it. It gets it back last, as a disabled
        // button cannot take the focus.
        m_copybtn->setFocus();
    }
}

void SharedDbDialog::copyEnded(const MergeOutcome& outcome)
{
    // Called from the job's own finished signal: deleting the job at once would destroy the sender
    // while it may still be emitting, so that waits for the event loop.
    m_job->deleteLater();
    // Must come before setCopying(false), which reads it through showServerEnabled().
    m_job = nullptr;
    setCopying(false);
    if (!outcome.ok()) {
        // Nothing was stored: the counters say so.
        showCounts({});
        m_prompter.error(outcome.error);
        return;
    }
    // Replaces the running figures with the totals of the outcome, the same ones the report is
    // made from.
    showCounts(outcome.counts);
    m_prompter.message(sharedCopyReport(outcome.counts, m_copyServer));
}

// Turns the table into a position in m_counters; a new NetTable value needs a counter at the
// matching place.
ValueLabel* SharedDbDialog::counter(NetTable table) const
{
    return m_counters.at(static_cast<std::size_t>(table));
}

void SharedDbDialog::showCounts(const MergeCounts& counts)
{
    for (NetTable t : {NetTable::Members, NetTable::Nets, NetTable::Sessions, NetTable::Checkins})
        counter(t)->setValue(QString::number(counts[t]));
}

// The Cancel button is connected here too. If the window is closed during a copy, the early return
// leaves it visible, and QDialog then ignores the close event.
void SharedDbDialog::reject()
{
    // Escape and closing the window (QDialog's closeEvent) both come here.
    if (m_job)
        return;
    PreparedDialog::reject();
}

// Maps the field a check complains about to its control, so refuseUnusable() can move the focus
// there. Null means there is no box to go to, and the caller has to test for it.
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
