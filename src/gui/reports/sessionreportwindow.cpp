/*
 * Shows a report on one stored session as text, and prints it, saves it as PDF or copies it, for
 * three kinds of report. A fresh showing lists the sessions and picks the one shown elsewhere;
 * loadSession then reads it with its incident details and showReport writes the text. Edited
 * details are saved by keepIncident, which shows the report again. Everything past loading works
 * from m_session, which is empty when there is nothing to report on. While m_filling is set, the
 * change handlers ignore what the code itself puts into the controls.
 */
#include "gui/reports/sessionreportwindow.h"

#include "core/app/clock.h"
#include "core/app/stationcall.h"
#include "core/data/datamodule.h"
#include "core/data/netstore.h"
#include "core/data/schema.h"
#include "core/reports/incidentstore.h"
#include "core/reports/netreport.h"
#include "core/reports/sessionforms.h"
#include "gui/app/context.h"
#include "gui/app/guard.h"
#include "gui/reports/printing.h"
#include "gui/widgets/placement.h"
#include "ui_sessionreportwindow.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QShowEvent>

namespace vandrel::gui {

namespace sf = data::field::sessions;

SessionReportWindow::SessionReportWindow(Kind kind, Context& ctx, data::DataModule& dm,
                                         Printing& printing, QWidget* parent)
    : QDialog(parent), m_kind(kind), m_ctx(ctx), m_dm(dm), m_printing(printing),
      m_ui(std::make_unique<Ui::SessionReportWindow>())
{
    m_ui->setupUi(this);
    setObjectName(kind == Kind::Ics309   ? QStringLiteral("ics309frm")
                  : kind == Kind::Ics214 ? QStringLiteral("ics214frm")
                                         : QStringLiteral("netrptfrm"));
    setWindowTitle(title());
    // The typed incident details belong to the two ICS forms, and copying as text is offered for
    // the net report alone.
    const bool incidentForm = kind != Kind::NetReport;
    m_ui->incbox->setVisible(incidentForm);
    m_ui->copybtn->setVisible(!incidentForm);
    m_ui->reporttxt->setAccessibleName(title());

    connectGuarded(m_ctx.prompter, m_ui->sesbox, &QComboBox::currentIndexChanged, this,
                   &SessionReportWindow::chooseSession);
    connectGuarded(m_ctx.prompter, m_ui->prnbtn, &QPushButton::clicked, this,
                   &SessionReportWindow::print);
    connectGuarded(m_ctx.prompter, m_ui->pdfbtn, &QPushButton::clicked, this,
                   &SessionReportWindow::savePdf);
    connectGuarded(m_ctx.prompter, m_ui->copybtn, &QPushButton::clicked, this,
                   &SessionReportWindow::copyText);
    connect(m_ui->closebtn, &QPushButton::clicked, this, &QDialog::close);
    // What is typed changes the printed form at once, and the shown text with it.
    for (QLineEdit* edit : {m_ui->inctxt, m_ui->acttxt, m_ui->prepnametxt, m_ui->prepcalltxt}) {
        // This fires on Enter or when the box loses the keyboard, not on each key, so the database
        // is not written at every letter.
        connectGuarded(m_ctx.prompter, edit, &QLineEdit::editingFinished, this,
                       &SessionReportWindow::keepIncident);
    }
}

SessionReportWindow::~SessionReportWindow()
{
    // The boxes say they lost the keyboard as they go, after this part of the window is gone.
    for (QWidget* control : findChildren<QWidget*>())
        control->disconnect(this);
}

QString SessionReportWindow::title() const
{
    // The net report leaves the switch for the shared return below, so there is a value on each
    // path; the name also heads the print job.
    switch (m_kind) {
    case Kind::Ics309:
        return QStringLiteral("ICS-309 Communications Log");
    case Kind::Ics214:
        return QStringLiteral("ICS-214 Activity Log");
    case Kind::NetReport:
        break;
    }
    return QStringLiteral("Net Report");
}

void SessionReportWindow::showEvent(QShowEvent* event)
{
    // A window restored by the window system is left as it is; listing the sessions again would
    // replace the choice the user had made.
    if (!event->spontaneous()) {
        centreFirstShowing(this);
        guarded(m_ctx.prompter, [this] { prepareForShow(); });
    }
    QDialog::showEvent(event);
}

void SessionReportWindow::prepareForShow()
{
    // Read again at each fresh showing, so a station call changed in between reaches the next
    // report.
    m_stationCall = readStationCall(m_ctx.paths);
    // Records read for an earlier showing would miss check-ins made since, so they are dropped
    // here.
    m_history.reset();
    data::NetStore store(m_dm.netStore(), m_ctx.clock);
    const QList<data::Session> sessions = store.sessions();
    data::SessionKey shown;
    if (m_dm.sessions.isActive() && !m_dm.sessions.isEmpty())
        shown = {m_dm.sessions.text(sf::id), m_dm.sessions.text(sf::date)};
    // Clearing, adding and selecting all make the box report a new index. Without the flag a
    // session would be loaded for each, while m_keys is only partly filled.
    m_filling = true;
    m_ui->sesbox->clear();
    m_keys.clear();
    // Falls back to the first session when the shown one is not in the list, and to -1, no choice,
    // when the list is empty.
    int current = sessions.isEmpty() ? -1 : 0;
    for (const data::Session& s : sessions) {
        // The size before the append is the place this session is about to take: the third one
        // finds two keys and gets index 2.
        if (s.key() == shown)
            current = int(m_keys.size());
        // Keys and box entries are added in step, because chosenSession uses the box's index to
        // look up the key.
        m_keys.append(s.key());
        m_ui->sesbox->addItem(reports::sessionChoiceText(s));
    }
    m_ui->sesbox->setCurrentIndex(current);
    m_filling = false;
    // The index changes above were ignored, so the chosen session is loaded once here.
    loadSession();
    m_ui->sesbox->setFocus();
}

data::SessionKey SessionReportWindow::chosenSession() const
{
    const int index = m_ui->sesbox->currentIndex();
    // An index of -1, when nothing is chosen, gives a default key, which loadSession tests before
    // it asks the store.
    return index >= 0 && index < m_keys.size() ? m_keys.at(index) : data::SessionKey{};
}

void SessionReportWindow::chooseSession(int)
{
    if (!m_filling)
        loadSession();
}

data::Connection& SessionReportWindow::incidentDb()
{
    // The connection the program already has to net.db is preferred; a second one is opened only
    // when that is closed.
    if (m_dm.netDb.isOpen())
        return m_dm.netDb;
    // Opened on first need and kept for later calls, with the migrations run before anyone reads
    // or saves through it.
    if (!m_ownNetDb.isOpen()) {
        m_ownNetDb.openExisting(m_ctx.paths.file(QStringLiteral("net.db")),
                                data::field::members::table);
        data::migrate(m_ownNetDb, data::netMigrations());
    }
    return m_ownNetDb;
}

void SessionReportWindow::loadSession()
{
    // Emptied first, so that a session no longer in the store does not leave the one before it on
    // show.
    m_session.reset();
    const data::SessionKey key = chosenSession();
    if (key.isValid()) {
        data::NetStore store(m_dm.netStore(), m_ctx.clock);
        if (const std::optional<data::Session> s = store.session(key))
            m_session = reports::sessionRecordOf(*s, store.checkins(key));
    }
    if (m_kind != Kind::NetReport) {
        reports::IncidentDetails details;
        if (m_session) {
            // Details saved for this session win over the defaults. Defaults are only put in the
            // boxes here; they are stored when keepIncident next runs.
            const std::optional<reports::IncidentDetails> kept =
                reports::readIncident(incidentDb(), key);
            details =
                kept ? *kept
                     : reports::defaultIncident(
                           *m_session, SettingsRecord::text(m_ctx.settings.record().orgcontact),
                           m_stationCall);
        }
        // keepIncident returns while this is set, so filling the boxes cannot save half of the new
        // details over the stored ones.
        m_filling = true;
        m_ui->inctxt->setText(details.incidentName);
        m_ui->acttxt->setText(details.activationNumber);
        m_ui->prepnametxt->setText(details.preparedBy.name);
        m_ui->prepcalltxt->setText(details.preparedBy.callsign);
        m_filling = false;
    }
    // With no session the buttons and the incident box are all disabled, in step with the checks
    // in print, savePdf and copyText.
    for (QWidget* w : {static_cast<QWidget*>(m_ui->prnbtn), static_cast<QWidget*>(m_ui->pdfbtn),
                       static_cast<QWidget*>(m_ui->copybtn), static_cast<QWidget*>(m_ui->incbox)})
        w->setEnabled(m_session.has_value());
    showReport();
}

// The forms are built from this cleaned copy while the boxes keep what was typed: " w1abc " is
// used as "W1ABC".
reports::IncidentDetails SessionReportWindow::typedIncident() const
{
    reports::IncidentDetails d;
    d.incidentName = m_ui->inctxt->text().trimmed();
    d.activationNumber = m_ui->acttxt->text().trimmed();
    d.preparedBy.name = m_ui->prepnametxt->text().trimmed();
    d.preparedBy.callsign = m_ui->prepcalltxt->text().trimmed().toUpper();
    return d;
}

void SessionReportWindow::keepIncident()
{
    // Without a session there is no key to save under, and the net report has no incident details.
    if (m_filling || !m_session || m_kind == Kind::NetReport)
        return;
    // Saved before the report is shown again. The key comes from the box, the same one loadSession
    // read m_session with.
    reports::saveIncident(incidentDb(), chosenSession(), typedIncident());
    showReport();
}

void SessionReportWindow::showReport()
{
    if (!m_session) {
        m_ui->reporttxt->setPlainText(QStringLiteral("There is no session to report on."));
        return;
    }
    // Taken once, so that a form carries a single time throughout.
    const QDateTime now = m_ctx.clock.now();
    switch (m_kind) {
    case Kind::Ics309:
        m_ui->reporttxt->setPlainText(reports::ics309Text(
            reports::ics309For(*m_session, typedIncident(), m_stationCall, now)));
        return;
    // Unlike the ICS-309, this form also takes the organisation's name from the settings.
    case Kind::Ics214:
        m_ui->reporttxt->setPlainText(reports::ics214Text(reports::ics214For(
            *m_session, typedIncident(), SettingsRecord::text(m_ctx.settings.record().orgname),
            m_stationCall, now)));
        return;
    case Kind::NetReport:
        break;
    }
    m_ui->reporttxt->setPlainText(reports::netReportText(netReport()));
}

// Needs a loaded session, as it dereferences m_session; showReport, print, savePdf and copyText
// check for one before they lead here.
reports::NetReport SessionReportWindow::netReport()
{
    if (!m_history) {
        // net.db is read in one pass over each table, the net's sessions only; a shared
        // database through the store.
        if (m_dm.netDb.isOpen() && !m_dm.isShared()) {
            m_history = reports::readSessionRecords(m_dm.netDb, {m_session->net});
        } else {
            data::NetStore store(m_dm.netStore(), m_ctx.clock);
            m_history = reports::sessionRecordsOf(store);
        }
    }
    return reports::netReportFor(*m_session, *m_history, m_stationCall);
}

// Draws from the same form data as showReport, so paper and screen agree except for the time,
// which is taken anew. m_session must be set, which print and savePdf see to.
void SessionReportWindow::layOut(QPagedPaintDevice& device)
{
    const QDateTime now = m_ctx.clock.now();
    switch (m_kind) {
    case Kind::Ics309:
        reports::layOutIcs309(device,
                              reports::ics309For(*m_session, typedIncident(), m_stationCall, now));
        return;
    case Kind::Ics214:
        reports::layOutIcs214(
            device, reports::ics214For(*m_session, typedIncident(),
                                       SettingsRecord::text(m_ctx.settings.record().orgname),
                                       m_stationCall, now));
        return;
    case Kind::NetReport:
        break;
    }
    reports::layOutNetReport(device, netReport());
}

bool SessionReportWindow::print()
{
    if (!m_session)
        return false;
    // A box that still has the keyboard may not have reported its text yet, so the details are
    // saved now and the record matches the printed form. For the net report this returns at once.
    keepIncident();
    return m_printing.printWith(title(), [this](QPagedPaintDevice& device) { layOut(device); });
}

bool SessionReportWindow::savePdf()
{
    if (!m_session)
        return false;
    // Saved before the file is asked for, so the details are kept even if the user then cancels.
    keepIncident();
    // Shorter than title(), as it goes into the suggested file name together with the session.
    const QString form = m_kind == Kind::Ics309   ? QStringLiteral("ICS-309")
                         : m_kind == Kind::Ics214 ? QStringLiteral("ICS-214")
                                                  : QStringLiteral("Net Report");
    return m_printing.savePdfWith(this, reports::formFileName(form, *m_session),
                                  [this](QPagedPaintDevice& device) { layOut(device); });
}

void SessionReportWindow::copyText()
{
    if (!m_session)
        return;
    // The text is built again from the session instead of being taken from the text box, so a
    // selection there makes no difference.
    QGuiApplication::clipboard()->setText(reports::netReportText(netReport()));
}

} // namespace vandrel::gui
