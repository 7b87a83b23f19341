#include "gui/licence/licenceupdatedialog.h"

#include "core/app/errors.h"
#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "core/data/datamodule.h"
#include "core/licence/licencefetch.h"
#include "core/licence/licenceimport.h"
#include "core/text/bidi.h"
#include "core/text/texthelpers.h"
#include "gui/app/context.h"
#include "gui/app/downloadfolderdialog.h"
#include "gui/app/guard.h"
#include "gui/licence/downloaddialog.h"
#include "gui/licence/importprogressdialog.h"
#include "gui/licence/statefilterdialog.h"
#include "gui/widgets/notelabel.h"
#include "gui/widgets/placement.h"
#include "gui/widgets/valuelabel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QShowEvent>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace vandrel::gui {

namespace {

// A radio group of two items side by side; the first item has id 0.
QGroupBox* radioGroup(QWidget* parent, const char* name, const QString& title, const QString& first,
                      const QString& second, int selected, QButtonGroup*& group)
{
    // The box owns the button group and both buttons. The group is also handed back through the
    // reference so that the caller can ask for the checked id later.
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(QString::fromLatin1(name));
    group = new QButtonGroup(box);
    auto* a = new QRadioButton(first, box);
    auto* b = new QRadioButton(second, box);
    // These ids are what checkedId() returns in service(), updateKind() and stateArea(). For
    // selected, 0 checks the first button and any other value the second.
    group->addButton(a, 0);
    group->addButton(b, 1);
    (selected == 0 ? a : b)->setChecked(true);
    auto* items = new QHBoxLayout(box);
    items->addWidget(a);
    items->addWidget(b);
    return box;
}

} // namespace

LicenceUpdateDialog::LicenceUpdateDialog(Context& ctx, data::DataModule& dm, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_dm(dm), m_job(dm),
      servbox(radioGroup(this, "servbox", QStringLiteral("Download type"), QStringLiteral("GMRS"),
                         QStringLiteral("HAM"), 0, servgroup)),
      dlbox(radioGroup(this, "dlbox", QStringLiteral("Download"), QStringLiteral("Weekly"),
                       QStringLiteral("Full"), 1, dlgroup)),
      areagrp(radioGroup(this, "areagrp", QStringLiteral("Area"), QStringLiteral("National"),
                         QStringLiteral("State"), 1, areagroup)),
      skip(new QCheckBox(QStringLiteral("Skip download"), this)),
      del(new QCheckBox(QStringLiteral("Delete files after import"), this)),
      Label1(new NoteLabel(QStringLiteral("The GMRS FCC database is over 1/2 million entries in "
                                          "size and the HAM database is over 1.5 million. It will "
                                          "grow as you update it via daily or weekly updates. "
                                          "Consider using the State option."),
                           this)),
      Label2(new QLabel(QStringLiteral("Records"), this)),
      ens(new ValueLabel(QStringLiteral("0"), this)),
      dlbtn(new QPushButton(QStringLiteral("Download and update"), this)),
      filesbtn(new QPushButton(QStringLiteral("Import from files..."), this)),
      closebtn(new QPushButton(QStringLiteral("Close"), this)),
      busyfrm(new ImportProgressDialog(this))
{
    setObjectName(QStringLiteral("fccfrm"));
    setWindowTitle(QStringLiteral("FCC Database Import"));
    setModal(false);

    skip->setObjectName(QStringLiteral("skip"));
    del->setObjectName(QStringLiteral("del"));
    del->setChecked(true);

    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);

    Label2->setObjectName(QStringLiteral("Label2"));
    ens->setObjectName(QStringLiteral("ens"));
    // A value label takes no focus, so it cannot be a buddy: it carries the name itself.
    ens->setAccessibleName(QStringLiteral("Records"));
    ens->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    dlbtn->setObjectName(QStringLiteral("dlbtn"));
    filesbtn->setObjectName(QStringLiteral("filesbtn"));
    filesbtn->setToolTip(QStringLiteral("Import FCC archives from any folder (a USB stick), "
                                        "without a download. The archives are left as they are."));
    closebtn->setObjectName(QStringLiteral("closebtn"));
    // No default button: Enter on an option must not start a download of many minutes.
    dlbtn->setAutoDefault(false);
    filesbtn->setAutoDefault(false);
    closebtn->setAutoDefault(false);
    chooseArchiveFiles = [this] {
        // Where the archives were found the last time, else the home folder.
        QStringList files = QFileDialog::getOpenFileNames(
            this, QStringLiteral("Import from files"),
            m_archiveFolder.isEmpty() ? QDir::homePath() : m_archiveFolder,
            QStringLiteral("FCC licence archives (*.zip)"));
        if (!files.isEmpty())
            m_archiveFolder = QFileInfo(files.first()).absolutePath();
        return files;
    };

    auto* options = new QVBoxLayout;
    options->addWidget(servbox);
    options->addWidget(dlbox);
    options->addWidget(areagrp);
    options->addWidget(skip);
    options->addWidget(del);

    auto* records = new QHBoxLayout;
    records->addWidget(Label2);
    records->addWidget(ens);
    records->addStretch();

    auto* right = new QVBoxLayout;
    right->addWidget(Label1);
    right->addLayout(records);
    right->addStretch();

    auto* top = new QHBoxLayout;
    top->addLayout(options);
    top->addLayout(right, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(dlbtn);
    buttons->addWidget(filesbtn);
    buttons->addWidget(closebtn);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    setMinimumWidth(560);

    connectGuarded(m_ctx.prompter, dlbtn, &QPushButton::clicked, this,
                   &LicenceUpdateDialog::startUpdate);
    connectGuarded(m_ctx.prompter, filesbtn, &QPushButton::clicked, this,
                   &LicenceUpdateDialog::importFromFiles);
    connectGuarded(m_ctx.prompter, closebtn, &QPushButton::clicked, this,
                   &LicenceUpdateDialog::closeWindow);
    connectGuarded(m_ctx.prompter, servgroup, &QButtonGroup::idToggled, this,
                   [this](int, bool checked) {
                       if (checked)
                           showRecordCount();
                   });
    // "Delete files after import" counts as it stands at each extraction.
    connect(del, &QCheckBox::toggled, &m_job, &licence::LicenceImportJob::setDeleteArchives);
    connect(busyfrm, &ImportProgressDialog::cancelRequested, this, [this] {
        // Pressed as the commit began, before the busy window heard of it.
        if (!m_job.cancel())
            busyfrm->stage(licence::ImportStage::Saving);
    });
    connect(&m_job, &licence::LicenceImportJob::stageBegun, busyfrm, &ImportProgressDialog::stage);
    connect(&m_job, &licence::LicenceImportJob::extracting, busyfrm,
            &ImportProgressDialog::extracting);
    connect(&m_job, &licence::LicenceImportJob::progressed, busyfrm,
            &ImportProgressDialog::progress);
    connectGuarded(m_ctx.prompter, &m_job, &licence::LicenceImportJob::ended, this,
                   &LicenceUpdateDialog::showImportOutcome);
}

// Any id but 0 counts as HAM, even the -1 of a group with nothing checked. radioGroup() checks a
// button from the start, so one is chosen whenever this is asked.
licence::Service LicenceUpdateDialog::service() const
{
    return servgroup->checkedId() == 0 ? licence::Service::Gmrs : licence::Service::Ham;
}

RunState::UpdateKind LicenceUpdateDialog::updateKind() const
{
    return dlgroup->checkedId() == 0 ? RunState::UpdateKind::Weekly : RunState::UpdateKind::Full;
}

// With National chosen, downloadlicenses() does not ask for states and the plan's list stays
// empty.
bool LicenceUpdateDialog::stateArea() const
{
    return areagroup->checkedId() == 1;
}

void LicenceUpdateDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous event comes from the window system, for example when a minimised window is
    // restored. Centring then would move a window the operator had already placed.
    if (!event->spontaneous())
        centreOnScreen(this);
    // Runs for both kinds of show event, so the count is read again after a restore too.
    prepareForShow();
}

void LicenceUpdateDialog::prepareForShow()
{
    if (m_ctx.run.service)
        servgroup->button(*m_ctx.run.service == licence::Service::Gmrs ? 0 : 1)->setChecked(true);
    showRecordCount();
}

void LicenceUpdateDialog::showRecordCount()
{
    // The tables are closed while an import replaces them; its end shows the new count.
    if (m_dm.licenceImportRunning())
        return;
    ens->setText(inttotext(m_dm.licenceCount(service())));
}

void LicenceUpdateDialog::closeWindow()
{
    // The licence tables are only read here and written by the import: no edit is pending.
    close();
}

void LicenceUpdateDialog::closeEvent(QCloseEvent* event)
{
    // The download and busy windows belong to this one and say how to stop the update.
    if (updateRunning())
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void LicenceUpdateDialog::reject()
{
    if (!updateRunning())
        QDialog::reject();
}

void LicenceUpdateDialog::setRunning(bool running)
{
    dlbtn->setEnabled(!running);
    filesbtn->setEnabled(!running);
    closebtn->setEnabled(!running);
    for (QWidget* option : {static_cast<QWidget*>(servbox), static_cast<QWidget*>(dlbox),
                            static_cast<QWidget*>(areagrp), static_cast<QWidget*>(skip)})
        option->setEnabled(!running);
}

void LicenceUpdateDialog::addScheduleBox(QWidget* box)
{
    if (auto* column = qobject_cast<QVBoxLayout*>(layout()))
        column->insertWidget(1, box);
    QWidget* before = del;
    for (QWidget* w : box->findChildren<QWidget*>()) {
        if (w->focusPolicy() & Qt::TabFocus) {
            setTabOrder(before, w);
            before = w;
        }
    }
    for (QWidget* w : {static_cast<QWidget*>(dlbtn), static_cast<QWidget*>(filesbtn),
                       static_cast<QWidget*>(closebtn)}) {
        setTabOrder(before, w);
        before = w;
    }
}

bool LicenceUpdateDialog::refusedForScheduled()
{
    if (!scheduledUpdateRunning || !scheduledUpdateRunning())
        return false;
    m_ctx.prompter.message(QStringLiteral("The scheduled licence update is running. Start this "
                                          "update when it has ended."));
    return true;
}

void LicenceUpdateDialog::startUpdate()
{
    if (updateRunning() || refusedForScheduled())
        return;
    try {
        const bool fetch = !skip->isChecked();
        const std::optional<licence::ImportPlan> plan = planUpdate();
        if (!plan)
            return;
        if (fetch)
            fetchLicences(*plan);
        else
            importlicenses(*plan);
    } catch (const Error& e) {
        m_ctx.prompter.error(e.text());
    }
}

std::optional<QStringList> LicenceUpdateDialog::chooseStates()
{
    if (!stateArea() || !m_ctx.windows.statefrm)
        return QStringList();
    std::optional<QStringList> states = m_ctx.windows.statefrm->choose();
    // The state choices belong to the main window, which the window manager gives the keys to
    // when they close: they come back here, where the operator was.
    activateWindow();
    return states;
}

QString LicenceUpdateDialog::askForDownloadDir()
{
    const auto dldir = [this] {
        return SettingsRecord::text(m_ctx.settings.record().dldir);
    };
    if (dldir().isEmpty() && m_ctx.windows.pathfrm)
        m_ctx.windows.pathfrm->exec();
    return dldir();
}

void LicenceUpdateDialog::importFromFiles()
{
    if (updateRunning() || refusedForScheduled())
        return;
    const QStringList files = chooseArchiveFiles();
    if (files.isEmpty())
        return;
    QString refusal;
    const std::optional<licence::ArchiveSet> archives =
        licence::chosenArchives(files, service(), &refusal);
    if (!archives) {
        m_ctx.prompter.message(refusal);
        return;
    }
    // The window shows what the files are and what the run does: daily archives add to the
    // licences, a complete one replaces them.
    servgroup->button(archives->service == licence::Service::Gmrs ? 0 : 1)->setChecked(true);
    dlgroup->button(archives->kind == RunState::UpdateKind::Weekly ? 0 : 1)->setChecked(true);
    licence::ImportPlan plan;
    plan.options = {archives->service, archives->kind, {}};
    const std::optional<QStringList> states = chooseStates();
    if (!states)
        return;
    plan.options.states = *states;
    const QString dldir = askForDownloadDir();
    if (dldir.isEmpty())
        return;
    // Extracted beside the downloads, where there is room for a complete archive, in a folder
    // of this run: the service directory and the operator's folder stay as they are.
    const QString serviceDir = licence::serviceDir(dldir, archives->service);
    QDir().mkpath(serviceDir);
    // A folder of a run that was killed has nothing worth keeping.
    const QDir service(serviceDir);
    for (const QString& stale : service.entryList({QStringLiteral(".import-*")},
                                                  QDir::Dirs | QDir::Hidden | QDir::NoSymLinks))
        QDir(service.filePath(stale)).removeRecursively();
    QTemporaryDir scratch(serviceDir + QStringLiteral(".import-XXXXXX"));
    if (!scratch.isValid())
        throw IoError(QStringLiteral("Unable to create a folder in %1: %2")
                          .arg(isolated(serviceDir), scratch.errorString()));
    scratch.setAutoRemove(false); // the import job removes it when it ends
    plan.dir = scratch.path() + u'/';
    plan.unpack = true;
    plan.archives = *archives;
    plan.ownArchives = true;
    importlicenses(plan);
}

std::optional<licence::ImportPlan> LicenceUpdateDialog::planUpdate()
{
    if (m_ctx.windows.pathfrm)
        m_ctx.windows.pathfrm->exec();
    // What the window shows is what this run does, whatever an earlier run did.
    licence::ImportPlan plan;
    plan.options = {service(), updateKind(), {}};
    const std::optional<QStringList> states = chooseStates();
    if (!states)
        return std::nullopt;
    plan.options.states = *states;
    const QString dldir = askForDownloadDir();
    if (dldir.isEmpty())
        return std::nullopt;
    plan.dir = licence::serviceDir(dldir, plan.options.service);
    if (skip->isChecked()) {
        // Archives brought on a stick are imported as the download's would be; without any,
        // the files already extracted there are.
        plan.archives = licence::findArchives(plan.options.service, plan.options.kind, plan.dir);
        plan.unpack = !plan.archives.isEmpty();
    } else {
        plan.unpack = true;
    }
    return plan;
}

void LicenceUpdateDialog::fetchLicences(const licence::ImportPlan& plan)
{
    if (!m_ctx.windows.dlfrm)
        m_ctx.windows.dlfrm = new DownloadDialog(this);
    DownloadDialog* dlfrm = m_ctx.windows.dlfrm;
    connect(dlfrm, &DownloadDialog::runEnded, this, &LicenceUpdateDialog::downloadsEnded,
            Qt::UniqueConnection);
    const auto archives = licence::archivesToFetch(plan.options.service, plan.options.kind,
                                                   dlfrm->sourceBase(), plan.dir);
    for (const net::DownloadItem& archive : archives)
        dlfrm->queuedownload(archive.url, archive.file);
    m_plan = plan;
    m_downloading = true;
    setRunning(true);
    // Modal over the windows below it, without an event loop of its own.
    dlfrm->open();
}

void LicenceUpdateDialog::downloadsEnded(bool allArrived)
{
    if (!m_downloading)
        return;
    m_downloading = false;
    setRunning(false);
    if (allArrived)
        importlicenses(m_plan);
}

void LicenceUpdateDialog::importlicenses(const licence::ImportPlan& plan)
{
    m_plan = plan;
    // Read once for the clearing at the end, and at each extraction for the archives; the
    // operator's own archives are never deleted.
    m_plan.deleteArchives = !plan.ownArchives && del->isChecked();
    // Another import (the scheduled one, begun while this run's files came) holds the tables.
    if (!m_job.isRunning() && m_dm.licenceImportRunning()) {
        m_ctx.prompter.message(licence::importRunningMessage());
        return;
    }
    if (!m_job.start(m_plan))
        return;
    setRunning(true);
    busyfrm->begin();
}

void LicenceUpdateDialog::showImportOutcome(const licence::ImportOutcome& outcome)
{
    using Status = licence::ImportOutcome::Status;
    busyfrm->end();
    setRunning(false);
    showRecordCount();
    // The message is said over this window, and the keyboard comes back here after it: the
    // busy window that had it is gone, and a message box hands the keyboard to whatever window
    // it was shown over.
    activateWindow();
    const auto back = qScopeGuard([this] {
        if (isVisible())
            activateWindow();
    });
    switch (outcome.status) {
    case Status::NoFiles:
        if (m_plan.ownArchives) {
            QStringList names;
            for (const licence::Archive& archive : m_plan.archives.archives)
                names << isolated(QFileInfo(archive.path).fileName());
            const QString folder = isolated(QDir::toNativeSeparators(
                QFileInfo(m_plan.archives.archives.value(0).path).absolutePath()));
            m_ctx.prompter.message(
                QStringLiteral("No import files found in %1: %2 %3 no EN.dat and HD.dat.")
                    .arg(folder, names.join(QStringLiteral(", ")),
                         names.size() == 1 ? QStringLiteral("holds") : QStringLiteral("hold")));
        } else {
            m_ctx.prompter.message(licence::noImportFilesMessage(m_plan.options.service,
                                                                 m_plan.options.kind, m_plan.dir));
        }
        return;
    case Status::Cancelled:
        m_ctx.prompter.message(licence::importCancelledMessage());
        return;
    case Status::Failed:
        m_ctx.prompter.error(outcome.message);
        return;
    case Status::Done:
        break;
    }
    m_ctx.prompter.message(licence::importMessage(outcome.result));
    if (m_plan.deleteArchives)
        licence::cleardownloads(m_plan.dir);
    close();
}

} // namespace vandrel::gui
