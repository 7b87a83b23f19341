#include "gui/transfer/importdialog.h"

#include "core/app/errors.h"
#include "core/app/prompter.h"
#include "core/app/runstate.h"
#include "core/app/settings.h"
#include "core/data/datamodule.h"
#include "core/files/fileops.h"
#include "core/transfer/netexport.h"
#include "core/transfer/netmerge.h"
#include "gui/app/guard.h"
#include "gui/widgets/notelabel.h"
#include "gui/widgets/placement.h"
#include "gui/widgets/valuelabel.h"

#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QToolButton>
#include <QVBoxLayout>

namespace vandrel::gui {

namespace {

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// A counter, read out under its title with the count as its value.
QLabel* makeCounter(QWidget* parent, const char* name)
{
    auto* l = new ValueLabel(QStringLiteral("0"), parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// What an import changed in a table: rows added and rows updated.
QLabel* makeChanges(QWidget* parent, const char* name)
{
    auto* l = new ValueLabel(QString(), parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// A progress note: yellow, shown when its table starts.
QLabel* makeNote(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new NoteLabel(text, parent, 3);
    l->setObjectName(QString::fromLatin1(name));
    // Hidden notes keep their room, so the window does not jump as they appear.
    QSizePolicy policy = l->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    l->setSizePolicy(policy);
    l->hide();
    return l;
}

} // namespace

ImportDialog::ImportDialog(Context& ctx, data::DataModule& dm, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_dm(dm),
      Label1(makeLabel(this, "Label1", QStringLiteral("DB to import"))),
      folderPicker(new FolderPicker(QStringLiteral("DB to import"), "dbtxt", "srchbtn", this)),
      dbtxt(folderPicker->box()), srchbtn(folderPicker->button()),
      Label2(makeLabel(this, "Label2", QStringLiteral("People"))),
      Label3(makeLabel(this, "Label3", QStringLiteral("Nets"))),
      Label4(makeLabel(this, "Label4", QStringLiteral("Sessions"))),
      Label5(makeLabel(this, "Label5", QStringLiteral("Checkins"))),
      mcnt(makeCounter(this, "mcnt")), ncnt(makeCounter(this, "ncnt")),
      scnt(makeCounter(this, "scnt")), ccnt(makeCounter(this, "ccnt")),
      mchg(makeChanges(this, "mchg")), nchg(makeChanges(this, "nchg")),
      schg(makeChanges(this, "schg")), cchg(makeChanges(this, "cchg")),
      memlbl(makeNote(this, "memlbl", QStringLiteral("Importing from Members table"))),
      netlbl(makeNote(this, "netlbl", QStringLiteral("Importing from Nets table"))),
      seslbl(makeNote(this, "seslbl", QStringLiteral("Importing from Sessions table"))),
      chklbl(makeNote(this, "chklbl", QStringLiteral("Importing from Checkins table"))),
      startbtn(new QPushButton(QStringLiteral("Start Import"), this)),
      closebtn(new QPushButton(QStringLiteral("Close"), this))
{
    setObjectName(QStringLiteral("impdb"));
    setWindowTitle(QStringLiteral("Import DB"));
    setModal(false);

    Label1->setBuddy(dbtxt);
    dbtxt->setMinimumWidth(420);

    // A counter is read out under its title.
    const QList<QPair<QLabel*, QLabel*>> titled = {
        {Label2, mcnt}, {Label3, ncnt}, {Label4, scnt}, {Label5, ccnt}};
    for (const auto& [title, count] : titled) {
        count->setAccessibleName(title->text());
        count->setMinimumWidth(80);
        count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        count->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    }

    const QList<QPair<QLabel*, QLabel*>> changes = {
        {Label2, mchg}, {Label3, nchg}, {Label4, schg}, {Label5, cchg}};
    for (const auto& [title, changed] : changes) {
        changed->setAccessibleName(title->text() + QStringLiteral(" added and updated"));
        changed->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    }

    startbtn->setObjectName(QStringLiteral("startbtn"));
    startbtn->setDefault(true);
    closebtn->setObjectName(QStringLiteral("closebtn"));

    auto* counts = new QGridLayout;
    const QList<QLabel*> notes = {memlbl, netlbl, seslbl, chklbl};
    for (int i = 0; i < titled.size(); ++i) {
        counts->addWidget(titled.at(i).first, i, 0);
        counts->addWidget(titled.at(i).second, i, 1);
        counts->addWidget(changes.at(i).second, i, 2);
        counts->addWidget(notes.at(i), i, 3);
    }
    counts->setColumnStretch(3, 1);
    counts->setHorizontalSpacing(16);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(startbtn);
    buttons->addWidget(closebtn);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(folderPicker);
    layout->addSpacing(8);
    layout->addLayout(counts);
    layout->addSpacing(8);
    layout->addLayout(buttons);

    connectGuarded(m_ctx.prompter, srchbtn, &QToolButton::clicked, this,
                   &ImportDialog::chooseFolder);
    connectGuarded(m_ctx.prompter, startbtn, &QPushButton::clicked, this,
                   &ImportDialog::startImport);
    connectGuarded(m_ctx.prompter, closebtn, &QPushButton::clicked, this,
                   &ImportDialog::closeWindow);
}

ImportDialog::~ImportDialog()
{
    delete m_job;
}

QString ImportDialog::impDatPath() const
{
    return m_ctx.paths.file(QStringLiteral("imp.dat"));
}

void ImportDialog::showEvent(QShowEvent* event)
{
    if (m_reshowing) {
        QDialog::showEvent(event);
        return;
    }
    prepareForShow();
    QDialog::showEvent(event);
    centreOnScreen(this);
    // Once per showing: resetting the box on every activation would drop a folder just
    // chosen, as closing the folder chooser activates this window again.
    onActivated();
}

// Leaves m_importDir empty when imp.dat cannot be opened or its first line is blank. Without the
// file, the expdir setting goes into the box and from there into a new imp.dat, while m_importDir
// stays empty; onActivated then replaces the box text with the run's export path. A failed write
// is reported but does not stop the window from showing.
void ImportDialog::prepareForShow()
{
    m_importDir.clear();
    QFile f(impDatPath());
    if (f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // Trimming removes the line end that writeImpDat adds.
        m_importDir = QString::fromUtf8(f.readLine()).trimmed();
        dbtxt->setText(m_importDir);
    } else {
        dbtxt->setText(SettingsRecord::text(m_ctx.settings.record().expdir));
    }
    try {
        writeImpDat(dbtxt->text());
    } catch (const Error& e) {
        m_ctx.prompter.error(e.text());
    }
}

void ImportDialog::onActivated()
{
    for (QLabel* note : {memlbl, netlbl, seslbl, chklbl})
        note->hide();
    // The folder imported from last time is proposed first, the export folder otherwise.
    dbtxt->setText(m_importDir.isEmpty() ? m_ctx.run.exportPath : m_importDir);
    dbtxt->setFocus();
}

void ImportDialog::chooseFolder()
{
    QString folder = folderPicker->ask();
    if (folder.isEmpty())
        return;
    // Ends the path in exactly one slash, whatever the chooser returned: "/data/in" and
    // "/data/in//" both become "/data/in/", and the root "/" is first emptied and then restored.
    while (folder.endsWith(u'/'))
        folder.chop(1);
    m_importDir = folder + u'/';
    dbtxt->setText(m_importDir);
}

QLabel* ImportDialog::counter(NetTable table) const
{
    // The last table leaves the switch by break, so the final return covers it and any value
    // without a case. A table added to NetTable would share ccnt until it gets a case here and in
    // progressLabel.
    switch (table) {
    case NetTable::Members:
        return mcnt;
    case NetTable::Nets:
        return ncnt;
    case NetTable::Sessions:
        return scnt;
    case NetTable::Checkins:
        break;
    }
    return ccnt;
}

QLabel* ImportDialog::progressLabel(NetTable table) const
{
    switch (table) {
    case NetTable::Members:
        return memlbl;
    case NetTable::Nets:
        return netlbl;
    case NetTable::Sessions:
        return seslbl;
    case NetTable::Checkins:
        break;
    }
    return chklbl;
}

QLabel* ImportDialog::changesLabel(NetTable table) const
{
    switch (table) {
    case NetTable::Members:
        return mchg;
    case NetTable::Nets:
        return nchg;
    case NetTable::Sessions:
        return schg;
    case NetTable::Checkins:
        break;
    }
    return cchg;
}

void ImportDialog::showCounts(const MergeCounts& counts, bool merged)
{
    for (NetTable t : {NetTable::Members, NetTable::Nets, NetTable::Sessions, NetTable::Checkins}) {
        counter(t)->setText(QString::number(counts[t]));
        // Of the rows read, what the merge stored: the rest were there already, or older.
        changesLabel(t)->setText(merged ? QStringLiteral("%1 added, %2 updated")
                                              .arg(counts.addedTo(t))
                                              .arg(counts.updatedIn(t))
                                        : QString());
    }
}

void ImportDialog::startImport()
{
    QString dir = dbtxt->text().trimmed();
    if (!dir.isEmpty() && !dir.endsWith(u'/'))
        dir += u'/';
    ImportSource source;
    try {
        if (!dir.isEmpty())
            source = findImportFile(dir);
    } catch (const UnsafeArchiveError& e) {
        m_ctx.prompter.warning(e.text());
        close();
        return;
    }
    if (!source.found()) {
        m_ctx.prompter.warning(noImportFileMessage(dir));
        close();
        return;
    }

    for (QLabel* note : {memlbl, netlbl, seslbl, chklbl})
        note->hide();
    if (const QString refusal = sharedTransferRefusal(m_dm); !refusal.isEmpty()) {
        showCounts({}, false);
        m_ctx.prompter.message(refusal);
        return;
    }
    if (!m_dm.netDb.isOpen()) {
        showCounts({}, false);
        m_ctx.prompter.error(
            QStringLiteral("net.db: the database is not open. Nothing was imported."));
        return;
    }

    // The worker opens net.db by its path: the data module's connection stays here.
    auto* job = new NetMergeJob(m_dm.netDb.path(), source.path(), this);
    connectGuarded(m_ctx.prompter, job, &NetMergeJob::tableStarted, this, [this](NetTable t) {
        progressLabel(t)->show();
        counter(t)->setText(QStringLiteral("0"));
        changesLabel(t)->clear();
    });
    connectGuarded(m_ctx.prompter, job, &NetMergeJob::tableDone, this,
                   [this](NetTable t, int rows) { counter(t)->setText(QString::number(rows)); });
    connectGuarded(m_ctx.prompter, job, &NetMergeJob::finished, this,
                   [this, dir](const MergeOutcome& outcome) { mergeEnded(dir, outcome); });
    try {
        job->start();
    } catch (...) {
        delete job;
        throw;
    }
    m_job = job;
    m_source = std::move(source);
    setImporting(true);
}

void ImportDialog::setImporting(bool on)
{
    startbtn->setEnabled(!on);
    closebtn->setEnabled(!on);
    if (on)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
    // Qt takes up a new modality when the window is shown, so a window on screen is shown
    // again; that showing is not a new one (the folder and the counters stay).
    const bool shown = isVisible();
    m_reshowing = true;
    if (shown)
        hide();
    setWindowModality(on ? Qt::ApplicationModal : Qt::NonModal);
    if (shown)
        show();
    m_reshowing = false;
    if (!on && shown)
        startbtn->setFocus();
}

void ImportDialog::mergeEnded(const QString& dir, const MergeOutcome& outcome)
{
    m_job->deleteLater();
    m_job = nullptr;
    // The worker has ended: the unpacked copy goes.
    m_source = {};
    setImporting(false);
    if (!outcome.ok()) {
        // Nothing was stored: the counters say so.
        showCounts({}, false);
        for (QLabel* note : {memlbl, netlbl, seslbl, chklbl})
            note->hide();
        m_ctx.prompter.error(outcome.error);
        return;
    }
    m_counts = outcome.counts;
    m_importDir = dir;

    // Every view of the program reads the merged tables afresh.
    m_dm.closeDatabases();
    m_dm.openDatabaseFiles();
    // The Quick Search list once for the whole import, not once per person.
    m_dm.restartRoster();
    m_dm.showCheckinCount();
    showCounts(m_counts, true);
    for (QLabel* note : {memlbl, netlbl, seslbl, chklbl})
        note->show();
}

// QSaveFile writes to a temporary file and replaces imp.dat on commit, so a failure at any step
// leaves the previous file intact. The tests run in order and stop at the first failure. The
// folder is stored as one UTF-8 line, which is the form prepareForShow reads.
void ImportDialog::writeImpDat(const QString& dir)
{
    QSaveFile f(impDatPath());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text) || f.write(dir.toUtf8() + '\n') < 0 ||
        !f.commit())
        throw IoError(QStringLiteral("Unable to write ") + impDatPath() + QStringLiteral(": ") +
                      f.errorString());
}

void ImportDialog::closeWindow()
{
    if (m_job)
        return;
    try {
        writeImpDat(m_importDir);
    } catch (const Error& e) {
        m_ctx.prompter.error(e.text());
        return;
    }
    close();
}

void ImportDialog::reject()
{
    // Escape and closing the window (QDialog's closeEvent) both come here.
    if (m_job)
        return;
    QDialog::reject();
}

} // namespace vandrel::gui
