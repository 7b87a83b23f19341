#include "gui/transfer/exportdialog.h"

#include "core/app/errors.h"
#include "core/app/prompter.h"
#include "core/app/runstate.h"
#include "core/app/settings.h"
#include "core/data/datamodule.h"
#include "core/transfer/netexport.h"
#include "core/transfer/netmerge.h"
#include "gui/app/guard.h"
#include "gui/widgets/notelabel.h"
#include "gui/widgets/placement.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vandrel::gui {

// Members are built in the order the class declares them, so folderPicker has to be declared
// before dbfiletxt and dirbtn, which are taken from it.
ExportDialog::ExportDialog(Context& ctx, data::DataModule& dm, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_dm(dm),
      Label1(new QLabel(QStringLiteral("Export Path"), this)),
      folderPicker(new FolderPicker(QStringLiteral("Export Path"), "dbfiletxt", "dirbtn", this)),
      dbfiletxt(folderPicker->box()), dirbtn(folderPicker->button()),
      Label2(new NoteLabel(QStringLiteral("Database will be exported to the chosen folder as "
                                          "QZexport.db. Any existing exported database file will "
                                          "be replaced."),
                           this)),
      exportbtn(new QPushButton(QStringLiteral("Export"), this)),
      cancelbtn(new QPushButton(QStringLiteral("Cancel"), this))
{
    setObjectName(QStringLiteral("exportfrm"));
    setWindowTitle(QStringLiteral("Export Database"));
    setModal(true);

    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setBuddy(dbfiletxt);
    // The folder is chosen with the button; the box only shows it.
    dbfiletxt->setReadOnly(true);
    dbfiletxt->setMinimumWidth(420);

    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setWordWrap(true);
    Label2->setAlignment(Qt::AlignCenter);

    exportbtn->setObjectName(QStringLiteral("exportbtn"));
    exportbtn->setDefault(true);
    cancelbtn->setObjectName(QStringLiteral("cancelbtn"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(exportbtn);
    buttons->addWidget(cancelbtn);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(folderPicker);
    layout->addWidget(Label2);
    layout->addLayout(buttons);

    connectGuarded(m_ctx.prompter, dirbtn, &QToolButton::clicked, this,
                   &ExportDialog::chooseFolder);
    connectGuarded(m_ctx.prompter, exportbtn, &QPushButton::clicked, this,
                   &ExportDialog::startExport);
    connectGuarded(m_ctx.prompter, cancelbtn, &QPushButton::clicked, this,
                   &ExportDialog::closeWindow);
}

// The box is filled before the base class handles the event, and centring comes last.
void ExportDialog::showEvent(QShowEvent* event)
{
    prepareForShow();
    QDialog::showEvent(event);
    centreOnScreen(this);
}

void ExportDialog::prepareForShow()
{
    dbfiletxt->setText(m_ctx.run.exportPath);
    // Focus on the button lets the operator export to the remembered folder with a single key.
    exportbtn->setFocus();
}

void ExportDialog::chooseFolder()
{
    QString folder = folderPicker->ask();
    if (folder.isEmpty())
        return;
    while (folder.endsWith(u'/'))
        folder.chop(1);
    folder += u'/';
    dbfiletxt->setText(folder);
    m_ctx.settings.record().expdir = SettingsRecord::fit(folder);
    try {
        m_ctx.settings.save();
    } catch (const Error& e) {
        m_ctx.prompter.error(e.text());
    }
}

void ExportDialog::startExport()
{
    const QString dir = m_ctx.run.exportPath;
    if (dir.isEmpty()) {
        // An empty path would put the export wherever the program happens to run.
        m_ctx.prompter.message(QStringLiteral("Please choose a folder to export to."));
        dirbtn->setFocus();
        return;
    }
    if (const QString refusal = sharedTransferRefusal(m_dm); !refusal.isEmpty()) {
        m_ctx.prompter.message(refusal);
        return;
    }
    ExportResult result;
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        result = exportNetData(m_dm.netDb, dir);
        QApplication::restoreOverrideCursor();
    } catch (const Error& e) {
        QApplication::restoreOverrideCursor();
        m_ctx.prompter.error(e.text());
        return;
    }
    m_ctx.prompter.warning(result.message);
    done(QDialog::Accepted);
}

// Cancels only the export: a folder picked beforehand has already been put in the settings and
// stays there.
void ExportDialog::closeWindow()
{
    done(QDialog::Rejected);
}

} // namespace vandrel::gui
