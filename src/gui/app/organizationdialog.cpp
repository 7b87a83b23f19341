/*
 * Fills a form from the settings record when the window is shown, and on Save turns the form back
 * into the record and writes it to disk. The station call sign takes a separate path: it is read
 * and stored through its own pair of functions, which are given the settings' paths, not the
 * record. Saving runs in a fixed order, the folder checks first, then the call sign check, then
 * the record, then the files, so refused input changes nothing. The outcome leaves through the
 * dialog result, which ask() turns into a bool.
 */
#include "gui/app/organizationdialog.h"

#include "core/app/errors.h"
#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "core/app/stationcall.h"
#include "core/data/netstore.h"
#include "core/text/callsign.h"
#include "core/text/texthelpers.h"
#include "gui/app/guard.h"
#include "gui/widgets/placement.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <utility>

namespace vandrel::gui {

namespace {

// What a settings text field can hold.
constexpr int FieldChars = 255;

// The reading half of a pair: the record keeps bytes, the edits keep QString, and saveSettings()
// goes the other way through SettingsRecord::fit().
QString shown(const QByteArray& field)
{
    return SettingsRecord::text(field);
}

} // namespace

// The initializer list calls addEdit() while the object is still being built. That works because
// the QDialog base is complete by then and addEdit() touches none of this class's own members. The
// members are initialized in the order the header declares them, which is also the order in which
// they enter the Tab chain.
OrganizationDialog::OrganizationDialog(Settings& settings, Prompter& prompter, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_prompter(prompter), m_nametxt(addEdit("nametxt")),
      m_addtxt(addEdit("addtxt")), m_citytxt(addEdit("citytxt")), m_statetxt(addEdit("statetxt")),
      m_ziptxt(addEdit("ziptxt")), m_phonetxt(addEdit("phonetxt")), m_contxt(addEdit("contxt")),
      m_dltxt(addEdit("dltxt")), m_exptxt(addEdit("exptxt")), m_dbtxt(addEdit("dbtxt")),
      m_srvbox(new QGroupBox(QStringLiteral("Default mode"), this)),
      m_srvgroup(new QButtonGroup(this)), m_savebtn(new QPushButton(QStringLiteral("Save"), this)),
      m_closebtn(new QPushButton(QStringLiteral("Close"), this))
{
    setObjectName(QStringLiteral("cfgfrm"));
    setWindowTitle(QStringLiteral("Organization"));

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // The buddy ties each caption to its edit, so that accessibility tools can name the edit by
    // it.
    const auto row = [this, form](const QString& caption, QLineEdit* edit) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(edit);
        form->addRow(label, edit);
    };
    row(QStringLiteral("Name"), m_nametxt);
    row(QStringLiteral("Address"), m_addtxt);
    row(QStringLiteral("City"), m_citytxt);
    row(QStringLiteral("State"), m_statetxt);
    row(QStringLiteral("Zip"), m_ziptxt);
    row(QStringLiteral("Phone"), m_phonetxt);
    row(QStringLiteral("Contact Name"), m_contxt);
    // Made here and not in the initializer list, so it joins the Tab chain after the other edits
    // and both push buttons; the setTabOrder() calls below move it to where it is shown.
    m_stacalltxt = addEdit("stacalltxt");
    // Replaces the 255 set by addEdit(). Blanks around the call sign count towards the 15, as they
    // are trimmed only on saving.
    m_stacalltxt->setMaxLength(15);
    row(QStringLiteral("Station call sign"), m_stacalltxt);
    row(QStringLiteral("Download directory"), m_dltxt);
    row(QStringLiteral("Export directory"), m_exptxt);
    row(QStringLiteral("Database directory"), m_dbtxt);

    m_srvbox->setObjectName(QStringLiteral("srvbox"));
    auto* gmrs = new QRadioButton(QStringLiteral("GMRS"), m_srvbox);
    auto* ham = new QRadioButton(QStringLiteral("HAM"), m_srvbox);
    // These ids are the values srvboxIndex() returns and the record's defmode stores, so they must
    // not be renumbered.
    m_srvgroup->addButton(gmrs, 0);
    m_srvgroup->addButton(ham, 1);
    gmrs->setChecked(true);
    auto* modes = new QHBoxLayout(m_srvbox);
    modes->addWidget(gmrs);
    modes->addWidget(ham);
    modes->addStretch();

    m_savebtn->setObjectName(QStringLiteral("savebtn"));
    // Enter in one of the edits therefore saves.
    m_savebtn->setDefault(true);
    m_closebtn->setObjectName(QStringLiteral("closebtn"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_savebtn);
    buttons->addWidget(m_closebtn);

    // The radio buttons are made after the buttons: Tab reaches them where they are shown,
    // between the last box and Save.
    setTabOrder(m_contxt, m_stacalltxt);
    setTabOrder(m_stacalltxt, m_dltxt);
    setTabOrder(m_dbtxt, gmrs);
    setTabOrder(gmrs, ham);
    setTabOrder(ham, m_savebtn);
    setTabOrder(m_savebtn, m_closebtn);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_srvbox);
    layout->addLayout(buttons);
    setMinimumWidth(520);

    connectGuarded(m_prompter, m_savebtn, &QPushButton::clicked, this,
                   &OrganizationDialog::saveSettings);
    connectGuarded(m_prompter, m_closebtn, &QPushButton::clicked, this,
                   &OrganizationDialog::closeWindow);
}

// Makes an edit owned by the dialog. The length limit also cuts text put in by setText(), not just
// typing.
QLineEdit* OrganizationDialog::addEdit(const char* name)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QLatin1String(name));
    edit->setMaxLength(FieldChars);
    return edit;
}

// With no button checked, checkedId() is -1, which counts as 0 here.
int OrganizationDialog::srvboxIndex() const
{
    return m_srvgroup->checkedId() == 1 ? 1 : 0;
}

// Any index but 0 selects button 1, so button() is never asked for an id it does not have. A
// stored 7 would show HAM and be saved again as 1.
void OrganizationDialog::setSrvboxIndex(int index)
{
    m_srvgroup->button(index == 0 ? 0 : 1)->setChecked(true);
}

void OrganizationDialog::showEvent(QShowEvent* event)
{
    // A spontaneous event comes from the window system, for example when a minimized window is
    // restored, and calls for no centring.
    if (!event->spontaneous())
        centreFirstShowing(this);
    prepareForShow();
    QDialog::showEvent(event);
}

// Reads the record as it stands in memory, so values kept there after a failed save are shown
// again.
void OrganizationDialog::prepareForShow()
{
    const SettingsRecord& rec = m_settings.record();
    m_nametxt->setText(shown(rec.orgname));
    m_addtxt->setText(shown(rec.orgaddress));
    m_citytxt->setText(shown(rec.orgcity));
    m_statetxt->setText(shown(rec.orgstate));
    m_ziptxt->setText(shown(rec.orgzip));
    m_phonetxt->setText(shown(rec.orgphone));
    m_contxt->setText(shown(rec.orgcontact));
    m_stacalltxt->setText(readStationCall(m_settings.paths()));
    m_dltxt->setText(shown(rec.dldir));
    m_exptxt->setText(shown(rec.expdir));
    m_dbtxt->setText(shown(rec.dbdir));
    setSrvboxIndex(rec.defmode);
    m_nametxt->setFocus();
}

// The first check that fails ends the method with the window still open. Everything above the line
// that fetches the record only reads the edits.
void OrganizationDialog::saveSettings()
{
    // A folder that is not a full path would be made wherever the program was started:
    // refused before anything is stored, with the cursor in the edit to correct.
    const std::pair<QLineEdit*, QString> folders[] = {
        {m_dltxt, QStringLiteral("Download directory")},
        {m_exptxt, QStringLiteral("Export directory")},
        {m_dbtxt, QStringLiteral("Database directory")},
    };
    // Stops at the first folder with a problem, so two bad folders are reported one at a time, on
    // successive saves.
    for (const auto& [edit, caption] : folders) {
        const QString problem = folderSettingProblem(caption, edit->text());
        if (problem.isEmpty())
            continue;
        m_prompter.message(problem);
        edit->setFocus();
        edit->selectAll();
        return;
    }
    // " n0call " becomes "N0CALL" before it is checked. An empty call sign is allowed: it skips
    // the check and is stored as empty.
    const QString stationCall = uppercase(m_stacalltxt->text().trimmed());
    if (!stationCall.isEmpty()) {
        if (const QString why = callsignRefusal(stationCall); !why.isEmpty()) {
            m_prompter.message(why);
            m_stacalltxt->setFocus();
            m_stacalltxt->selectAll();
            return;
        }
    }
    // A reference to the live record: from here on the settings in memory change, before anything
    // is written.
    SettingsRecord& rec = m_settings.record();
    rec.orgname = SettingsRecord::fit(propercase(m_nametxt->text()));
    rec.orgaddress = SettingsRecord::fit(propercase(m_addtxt->text()));
    rec.orgcity = SettingsRecord::fit(propercase(m_citytxt->text()));
    rec.orgstate = SettingsRecord::fit(uppercase(m_statetxt->text()));
    rec.orgzip = SettingsRecord::fit(m_ziptxt->text());
    rec.orgphone = SettingsRecord::fit(m_phonetxt->text());
    rec.orgcontact = SettingsRecord::fit(propercase(m_contxt->text()));
    // Folders are stored as typed: a change of case could name another folder on a case-sensitive
    // file system.
    rec.dldir = SettingsRecord::fit(m_dltxt->text());
    rec.expdir = SettingsRecord::fit(m_exptxt->text());
    rec.dbdir = SettingsRecord::fit(m_dbtxt->text());
    // srvboxIndex() gives 0 or 1, so the narrowing cast loses nothing.
    rec.defmode = static_cast<quint8>(srvboxIndex());
    // The record goes first. If that fails, the call sign is not written; if the call sign fails,
    // the record is on disk already, and saving again repeats both.
    try {
        m_settings.save();
        saveStationCall(m_settings.paths(), stationCall);
    } catch (const IoError& e) {
        // The record keeps the new values so that the user can correct them and save again.
        m_prompter.error(e.text());
        return;
    }
    done(QDialog::Accepted);
}

bool OrganizationDialog::ask()
{
    return exec() == QDialog::Accepted;
}

// What was typed is dropped, since the next showing fills the edits from the record again.
void OrganizationDialog::closeWindow()
{
    done(QDialog::Rejected);
}

} // namespace vandrel::gui
