/*
 * Carries out an FCC licence update from one window: the options shown become a plan, the archives
 * are fetched and unpacked, and the files are imported into the licence tables. startUpdate()
 * drives the run; downloadlicenses() returns the plan or nothing, and importlicenses() is called
 * only with a plan. The same plan serves both steps, so they agree on service, update kind and
 * states. Both find their files through the download directory in the settings and the service.
 */
#include "gui/licence/licenceupdatedialog.h"

#include "core/app/errors.h"
#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "core/data/datamodule.h"
#include "core/licence/licencefetch.h"
#include "core/licence/licenceimport.h"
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
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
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

// Hides the busy window however the import ends.
class BusyScope
{
public:
    // The busy window is borrowed and must outlive this object. Because end() is in the
    // destructor, it also runs when the import throws.
    explicit BusyScope(ImportProgressDialog* busy) : m_busy(busy) { m_busy->begin(); }
    ~BusyScope() { m_busy->end(); }
    // A copy would call end() a second time.
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    ImportProgressDialog* m_busy;
};

} // namespace

// radioGroup() fills servgroup, dlgroup and areagroup while the boxes are being initialised. The
// header must therefore declare the groups before the boxes; otherwise their nullptr initialisers
// would run later and wipe the pointers. The window starts with GMRS, Full and State chosen.
LicenceUpdateDialog::LicenceUpdateDialog(Context& ctx, data::DataModule& dm, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_dm(dm),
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
    closebtn->setObjectName(QStringLiteral("closebtn"));
    // No default button: Enter on an option must not start a download of many minutes.
    dlbtn->setAutoDefault(false);
    closebtn->setAutoDefault(false);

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
    buttons->addWidget(closebtn);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    setMinimumWidth(560);

    connectGuarded(m_ctx.prompter, dlbtn, &QPushButton::clicked, this,
                   &LicenceUpdateDialog::startUpdate);
    connectGuarded(m_ctx.prompter, closebtn, &QPushButton::clicked, this,
                   &LicenceUpdateDialog::closeWindow);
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
    // When the service mode is neither of the two, the count and the selected button stay as they
    // were.
    if (m_ctx.run.service == licence::Service::Gmrs) {
        ens->setText(inttotext(m_dm.licenceCount(licence::Service::Gmrs)));
        servgroup->button(0)->setChecked(true);
    } else if (m_ctx.run.service == licence::Service::Ham) {
        ens->setText(inttotext(m_dm.licenceCount(licence::Service::Ham)));
        servgroup->button(1)->setChecked(true);
    }
}

void LicenceUpdateDialog::closeWindow()
{
    // The licence tables are only read here and written by the import: no edit is pending.
    close();
}

void LicenceUpdateDialog::startUpdate()
{
    try {
        const std::optional<licence::ImportOptions> plan = downloadlicenses();
        if (!plan)
            return;
        // Service, kind and states come from the plan, not from the radio buttons. The delete
        // option is read only now, after the download.
        importlicenses(plan->service, plan->kind, plan->states, del->isChecked());
    } catch (const Error& e) {
        // Reached by an Error from either step. The window is still open then, because closing it
        // is the last thing importlicenses() does.
        m_ctx.prompter.error(e.text());
    }
}

std::optional<licence::ImportOptions> LicenceUpdateDialog::downloadlicenses()
{
    // A function and not a stored value: the setting is read anew after each showing of pathfrm,
    // so a directory set meanwhile is seen.
    const auto dldir = [this] {
        return SettingsRecord::text(m_ctx.settings.record().dldir);
    };
    // Comes up on every run, even when a directory is already set. Without this window the run
    // relies on what the settings hold.
    if (m_ctx.windows.pathfrm)
        m_ctx.windows.pathfrm->exec();
    // What the window shows is what this run does, whatever an earlier run did.
    licence::ImportOptions plan{service(), updateKind(), {}};
    if (stateArea() && m_ctx.windows.statefrm) {
        // Cancel gives no value and ends the run. OK without a usable entry gives an empty list,
        // and the run goes on with that.
        const std::optional<QStringList> states = m_ctx.windows.statefrm->choose();
        if (!states)
            return std::nullopt;
        plan.states = *states;
    }
    // Asks once more when there is still no directory. If it is empty even after that, the run
    // ends before a path is built from it.
    if (dldir().isEmpty() && m_ctx.windows.pathfrm)
        m_ctx.windows.pathfrm->exec();
    if (dldir().isEmpty())
        return std::nullopt;
    // The import then takes the files already lying in the service directory; nothing is fetched
    // or unpacked.
    if (skip->isChecked())
        return plan;
    if (!fetchLicences(plan.service, plan.kind, licence::serviceDir(dldir(), plan.service)))
        return std::nullopt;
    return plan;
}

bool LicenceUpdateDialog::fetchLicences(licence::Service service, RunState::UpdateKind kind,
                                        const QString& dir)
{
    // Made on the first run that downloads and reused through the context by later ones. This
    // window is its parent.
    if (!m_ctx.windows.dlfrm)
        m_ctx.windows.dlfrm = new DownloadDialog(this);
    DownloadDialog* dlfrm = m_ctx.windows.dlfrm;
    const auto archives = licence::archivesToFetch(service, kind, dlfrm->sourceBase(), dir);
    // Everything is queued before exec(), which does not return until the download window has
    // closed.
    for (const net::DownloadItem& archive : archives)
        dlfrm->queuedownload(archive.url, archive.file);
    dlfrm->exec();
    // A missing or partial archive, or one left by an earlier run, must not be imported in
    // place of the one that failed: the window has shown why.
    if (!dlfrm->allArrived())
        return false;
    // "Delete files after import" is read at each extraction, as it stands then.
    licence::unpackArchives(service, kind, dir, [this] { return del->isChecked(); });
    // Reached only when all archives arrived and unpacking them did not throw.
    return true;
}

void LicenceUpdateDialog::importlicenses(licence::Service service, RunState::UpdateKind kind,
                                         const QStringList& states, bool deleteAfter)
{
    // Worked out in the same way as for the fetch, so the import reads where the archives were
    // unpacked. This relies on the directory setting not changing between the two steps.
    const QString dir =
        licence::serviceDir(SettingsRecord::text(m_ctx.settings.record().dldir), service);
    // Declared outside the block because the result is needed after the busy window and the
    // importer are gone.
    licence::ImportResult result;
    {
        // The inner block ends the busy state before one of the messages below opens.
        BusyScope busy(busyfrm);
        licence::LicenceImport importer(m_dm);
        // The callback uses this window's busyfrm, and the importer holding it is gone at the end
        // of the block.
        importer.setProgress([this](qint64 done, qint64 total) { busyfrm->progress(done, total); });
        result = importer.run(dir, {service, kind, states});
    }
    // Returns before the clean-up and before close(), so the operator can change the options and
    // try again.
    if (!result.filesFound) {
        m_ctx.prompter.message(licence::noImportFilesMessage());
        return;
    }
    m_ctx.prompter.message(licence::importMessage(result));
    // Comes last on purpose: a run that threw or found no files has left by now, and its directory
    // is not cleared.
    if (deleteAfter)
        licence::cleardownloads(dir);
    close();
}

} // namespace vandrel::gui
