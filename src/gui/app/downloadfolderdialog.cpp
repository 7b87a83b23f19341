/*
 * Lets the user type or pick a download folder and saves it in the settings. Showing the window
 * fills the box from the settings record, the picker may replace that text, and OK runs
 * saveFolder(), which checks the path, stores it and closes the window. Until then the choice
 * lives only in the box, and a path that is refused or cannot be saved leaves the window open.
 */
#include "gui/app/downloadfolderdialog.h"

#include "core/app/errors.h"
#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "gui/app/guard.h"
#include "gui/widgets/notelabel.h"
#include "gui/widgets/placement.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace vandrel::gui {

// The box and button belong to the picker, so m_picker must stay declared before m_pathtxt and
// m_pathbtn in the class: members are initialised in that order.
DownloadFolderDialog::DownloadFolderDialog(Settings& settings, Prompter& prompter, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_prompter(prompter),
      m_label1(new QLabel(QStringLiteral("Download Path"), this)),
      m_picker(new FolderPicker(QStringLiteral("Download Path"), "pathtxt", "pathbtn", this)),
      m_pathtxt(m_picker->box()), m_pathbtn(m_picker->button()),
      m_label2(new NoteLabel(QStringLiteral("Verify or select a new folder to download the file "
                                            "into. This defaults to your database export path if "
                                            "this is empty."),
                             this)),
      m_okbtn(new QPushButton(QStringLiteral("OK"), this))
{
    setObjectName(QStringLiteral("pathfrm"));
    setWindowTitle(QStringLiteral("DB download path"));

    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setBuddy(m_pathtxt);
    m_pathtxt->setMaxLength(255);
    m_pathtxt->setMinimumWidth(360);

    m_label2->setObjectName(QStringLiteral("Label2"));
    m_label2->setWordWrap(true);
    m_label2->setAlignment(Qt::AlignCenter);

    m_okbtn->setObjectName(QStringLiteral("okbtn"));
    // Enter in the path box then acts as OK.
    m_okbtn->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_okbtn);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label1);
    layout->addLayout(m_picker);
    layout->addWidget(m_label2);
    layout->addLayout(buttons);

    // The guard shows a failure in the error box instead of letting it pass through Qt. It also
    // drops the clicked signal's bool, which these handlers do not take.
    connectGuarded(m_prompter, m_pathbtn, &QToolButton::clicked, this,
                   &DownloadFolderDialog::chooseFolder);
    connectGuarded(m_prompter, m_okbtn, &QPushButton::clicked, this,
                   &DownloadFolderDialog::saveFolder);
}

void DownloadFolderDialog::showEvent(QShowEvent* event)
{
    // A spontaneous show comes from the window system, for example on restoring a minimised
    // window, and should not move it.
    if (!event->spontaneous())
        centreFirstShowing(this);
    prepareForShow();
    QDialog::showEvent(event);
}

void DownloadFolderDialog::prepareForShow()
{
    const SettingsRecord& rec = m_settings.record();
    m_pathtxt->setText(SettingsRecord::text(rec.dldir.isEmpty() ? rec.expdir : rec.dldir));
    m_pathtxt->setFocus();
}

void DownloadFolderDialog::chooseFolder()
{
    QString folder = m_picker->ask();
    // Empty means the choice was cancelled; the box keeps its text.
    if (folder.isEmpty())
        return;
    // The chooser may already end the name with "/" (the root does): keep exactly one.
    while (folder.endsWith(u'/'))
        folder.chop(1);
    // "/data/in" and "/data/in/" both give "/data/in/"; the root is cut down to nothing and
    // becomes "/" again.
    m_pathtxt->setText(folder + u'/');
}

void DownloadFolderDialog::saveFolder()
{
    QString path = m_pathtxt->text();
    if (path.isEmpty()) {
        // A download directory of "/" is not what anyone means by leaving the box empty.
        m_prompter.message(QStringLiteral("Please type or choose a folder to download into."));
        m_pathtxt->setFocus();
        return;
    }
    // An empty problem text means the path is accepted. Otherwise the path is selected, so that
    // typing replaces it.
    if (const QString problem = folderSettingProblem(QStringLiteral("Download Path"), path);
        !problem.isEmpty()) {
        m_prompter.message(problem);
        m_pathtxt->setFocus();
        m_pathtxt->selectAll();
        return;
    }
    // Added only where missing, and only after the empty check above, which would otherwise see
    // "/" for an empty box.
    if (!path.endsWith(u'/')) {
        path += u'/';
        m_pathtxt->setText(path);
    }
    m_settings.record().dldir = SettingsRecord::fit(path);
    try {
        // A failed write returns before done(), so the window stays open for another try.
        m_settings.save();
    } catch (const IoError& e) {
        m_prompter.error(e.text());
        return;
    }
    done(QDialog::Accepted);
}

} // namespace vandrel::gui
