/*
 * Turns the stored nets, sessions and roster into CSV files, and a CSV file into a new session.
 * Each fresh showing refills the net lists and dates; the radio buttons then decide which data
 * exportCsv gathers and whether the range controls are enabled. Export builds the whole text
 * before it asks for a file, so a refusal comes before the file dialog. Import goes from the
 * chosen net to the file, the parsed rows, the store, and last to the cursors of the data module,
 * which must be resynced to see the new rows. Both put their outcome in the result box.
 */
#include "gui/reports/csvwindow.h"

#include "core/app/clock.h"
#include "core/app/errors.h"
#include "core/data/datamodule.h"
#include "core/data/netstore.h"
#include "core/licence/service.h"
#include "core/reports/csvexport.h"
#include "core/reports/csvimport.h"
#include "core/reports/sessionrecords.h"
#include "gui/app/context.h"
#include "gui/app/guard.h"
#include "gui/widgets/placement.h"
#include "ui_csvwindow.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QShowEvent>

namespace vandrel::gui {

namespace sf = data::field::sessions;

namespace {

const QString kCsvFilter = QStringLiteral("CSV files (*.csv);;All files (*)");

} // namespace

CsvWindow::CsvWindow(Context& ctx, data::DataModule& dm, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_dm(dm), m_ui(std::make_unique<Ui::CsvWindow>())
{
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("csvfrm"));
    setWindowTitle(QStringLiteral("Export CSV"));
    m_ui->resulttxt->setAccessibleName(QStringLiteral("Result"));

    // The file dialogs sit behind replaceable functions, so exportCsv and importCsv deal only with
    // a path, where an empty one means cancelled.
    chooseSaveFile = [](QWidget* parentWidget, const QString& suggested) {
        return QFileDialog::getSaveFileName(parentWidget, QStringLiteral("Export CSV"), suggested,
                                            kCsvFilter);
    };
    chooseOpenFile = [](QWidget* parentWidget) {
        return QFileDialog::getOpenFileName(parentWidget, QStringLiteral("Import a Session"),
                                            QDir::homePath(), kCsvFilter);
    };

    // A change of choice toggles two buttons, the one going off and the one going on, so
    // showChoices may run twice. It only reads the current state, so the last run settles it.
    for (QRadioButton* choice : {m_ui->sesrad, m_ui->rangerad, m_ui->rosterrad})
        connect(choice, &QRadioButton::toggled, this, &CsvWindow::showChoices);
    connectGuarded(m_ctx.prompter, m_ui->expbtn, &QPushButton::clicked, this,
                   &CsvWindow::exportCsv);
    connectGuarded(m_ctx.prompter, m_ui->impbtn, &QPushButton::clicked, this,
                   &CsvWindow::importCsv);
    connect(m_ui->closebtn, &QPushButton::clicked, this, &QDialog::close);
    // The state set by setupUi came before the connections above, so the range controls are
    // brought in line with it here.
    showChoices();
}

CsvWindow::~CsvWindow()
{
    // Radio buttons going with the window must not reach this part of it, gone before them.
    for (QWidget* control : findChildren<QWidget*>())
        control->disconnect(this);
}

void CsvWindow::showEvent(QShowEvent* event)
{
    // A spontaneous show comes from the window system, for example when a minimised window is
    // restored. Refilling then would throw away the dates and net the user had picked.
    if (!event->spontaneous()) {
        centreFirstShowing(this);
        guarded(m_ctx.prompter, [this] { prepareForShow(); });
    }
    QDialog::showEvent(event);
}

void CsvWindow::prepareForShow()
{
    data::NetStore store(m_dm.netStore(), m_ctx.clock);
    QStringList names;
    for (const data::Net& net : store.nets())
        names << net.name;
    // Clearing also drops the earlier net choice for export, which starts again at "All nets" on
    // each fresh showing.
    m_ui->netbox->clear();
    // This entry must stay at index 0: exportCsv takes any index above 0 as the name of one net.
    m_ui->netbox->addItem(QStringLiteral("All nets"));
    m_ui->netbox->addItems(names);
    // Read before the box is cleared, since clearing loses it. The net chosen for import is kept
    // between showings, unlike the one for export.
    const QString chosen = m_ui->impnetbox->currentText();
    m_ui->impnetbox->clear();
    m_ui->impnetbox->addItems(names);
    if (!chosen.isEmpty())
        m_ui->impnetbox->setCurrentText(chosen);
    const QDate today = m_ctx.clock.now().date();
    // The range starts as this year so far: opened on 17 May 2024, it runs from 2024-01-01 to
    // 2024-05-17.
    m_ui->fromdate->setDate(QDate(today.year(), 1, 1));
    m_ui->todate->setDate(today);
    m_ui->impdate->setDate(today);
    showChoices();
}

void CsvWindow::showChoices()
{
    // The net and the two dates matter only to a range export; the roster and the shown session
    // ignore them.
    const bool range = m_ui->rangerad->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(m_ui->netbox), static_cast<QWidget*>(m_ui->fromdate),
                       static_cast<QWidget*>(m_ui->todate)})
        w->setEnabled(range);
}

// Each branch fills both csv and name, or returns false before a file is asked for. The last
// branch, the shown session, also serves when no radio button is checked.
bool CsvWindow::exportCsv()
{
    data::NetStore store(m_dm.netStore(), m_ctx.clock);
    QString csv;
    QString name;
    if (m_ui->rosterrad->isChecked()) {
        csv = reports::rosterCsv(store.people());
        name = QStringLiteral("Roster.csv");
    } else if (m_ui->rangerad->isChecked()) {
        reports::StatisticsQuery query;
        // With "All nets" at index 0 the list of nets in the query stays empty; any other entry
        // adds its one name.
        if (m_ui->netbox->currentIndex() > 0)
            query.nets << m_ui->netbox->currentText();
        query.from = m_ui->fromdate->date();
        query.to = m_ui->todate->date();
        // Equal dates pass and give a range of one day; only a reversed range is refused, with the
        // focus put on the first date.
        if (query.to < query.from) {
            m_ctx.prompter.message(QStringLiteral("The first date is after the last."));
            m_ui->fromdate->setFocus();
            return false;
        }
        csv = reports::sessionsCsv(reports::sessionRecordsOf(store), query);
        name = QStringLiteral("Sessions ") + query.from.toString(Qt::ISODate) +
               QStringLiteral(" to ") + query.to.toString(Qt::ISODate) + QStringLiteral(".csv");
    } else {
        // The cursor's fields are read only when it is active and has rows. Otherwise the key
        // stays a default one, and the store is asked only for a valid key.
        const data::SessionKey key =
            m_dm.sessions.isActive() && !m_dm.sessions.isEmpty()
                ? data::SessionKey{m_dm.sessions.text(sf::id), m_dm.sessions.text(sf::date)}
                : data::SessionKey{};
        const std::optional<data::Session> session =
            key.isValid() ? store.session(key) : std::nullopt;
        // This covers both no shown session and a key for which the store finds nothing, so the
        // session can be dereferenced below.
        if (!session) {
            m_ctx.prompter.message(QStringLiteral("There is no session shown to export."));
            return false;
        }
        const reports::SessionRecord record =
            reports::sessionRecordOf(*session, store.checkins(key));
        csv = reports::sessionCheckinsCsv(record);
        name = QStringLiteral("Check-ins ") + record.date.toString(Qt::ISODate) +
               QStringLiteral(".csv");
    }
    QString path = chooseSaveFile(this, QDir(QDir::homePath()).filePath(name));
    if (path.isEmpty())
        return false;
    // "net" becomes "net.csv" and "net.CSV" stays as it is, while "net.txt" becomes "net.txt.csv".
    if (!path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        path += QStringLiteral(".csv");
    reports::writeCsvFile(path, csv);
    m_ui->resulttxt->setPlainText(QStringLiteral("Written to ") + path);
    return true;
}

// Nothing reaches the store until the net is chosen, the file is read and its rows are parsed, so
// an early return leaves the data as it was.
bool CsvWindow::importCsv()
{
    reports::ImportedSessionInfo info;
    info.net = m_ui->impnetbox->currentText();
    info.date = m_ui->impdate->date();
    info.control = m_ui->impctltxt->text().trimmed();
    data::NetStore store(m_dm.netStore(), m_ctx.clock);
    // The net's own service, else the default mode, decides which licence data is looked in.
    info.service = licence::serviceText(
        m_ctx.settings.record().defmode == 0 ? licence::Service::Gmrs : licence::Service::Ham);
    // Names are compared exactly, and a blank service leaves the default from above in place. A
    // service stored as " ham " is used as "HAM".
    for (const data::Net& net : store.nets()) {
        if (net.name == info.net && !net.service.trimmed().isEmpty())
            info.service = net.service.trimmed().toUpper();
    }
    if (info.net.isEmpty()) {
        m_ctx.prompter.message(QStringLiteral("Choose the net of the session to import."));
        m_ui->impnetbox->setFocus();
        return false;
    }
    const QString path = chooseOpenFile(this);
    if (path.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw IoError(QStringLiteral("Unable to read ") + path + QStringLiteral(": ") +
                      file.errorString());
    QString text = QString::fromUtf8(file.readAll());
    // A byte order mark left at the start would count as part of the first field, and a heading
    // there would no longer match.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // A parse error stops the whole import here, and its text takes the place of the report in the
    // result box.
    const reports::CsvCheckinRows rows = reports::checkinRowsFromCsv(text);
    if (!rows.error.isEmpty()) {
        m_ui->resulttxt->setPlainText(rows.error);
        return false;
    }
    const reports::SessionImportResult result = reports::importSession(
        store, info, rows.rows,
        reports::licenceLookupOf(m_dm,
                                 licence::serviceOfText(info.service) == licence::Service::Gmrs));
    // Shown before the key is checked, so the reasons also appear when no session was made.
    m_ui->resulttxt->setPlainText(result.text());
    if (!result.key.isValid())
        return false;
    // The windows read the sessions through their cursors: they take the new rows in.
    m_dm.sessions.resync();
    m_dm.checkins.resync();
    return true;
}

} // namespace vandrel::gui
