#include "gui/transfer/exportdialog.h"

#include "core/app/errors.h"
#include "core/app/prompter.h"
#include "core/app/runstate.h"
#include "core/app/settings.h"
#include "core/data/datamodule.h"
#include "core/transfer/netexport.h"
#include "gui/app/guard.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace vandrel::gui {

ExportDialog::ExportDialog(Context& ctx, data::DataModule& dm, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_dm(dm),
      Label1(new QLabel(QStringLiteral("Export Path"), this)), dbfiletxt(new QLineEdit(this)),
      dirbtn(new QToolButton(this)),
      Label2(new QLabel(QStringLiteral("Database will be exported to the chosen folder as "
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
    dbfiletxt->setObjectName(QStringLiteral("dbfiletxt"));
    // The folder is chosen with the button; the box only shows it.
    dbfiletxt->setReadOnly(true);
    dbfiletxt->setMinimumWidth(420);

    dirbtn->setObjectName(QStringLiteral("dirbtn"));
    dirbtn->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    dirbtn->setToolTip(QStringLiteral("Choose folder"));
    dirbtn->setAccessibleName(QStringLiteral("Choose folder"));
    dirbtn->setFocusPolicy(Qt::StrongFocus);

    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setWordWrap(true);
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setAutoFillBackground(true);
    QPalette note = Label2->palette();
    note.setColor(QPalette::Window, Qt::yellow);
    note.setColor(QPalette::WindowText, Qt::black);
    Label2->setPalette(note);
    Label2->setMargin(6);

    exportbtn->setObjectName(QStringLiteral("exportbtn"));
    exportbtn->setDefault(true);
    cancelbtn->setObjectName(QStringLiteral("cancelbtn"));

    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(dbfiletxt, 1);
    pathRow->addWidget(dirbtn);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(exportbtn);
    buttons->addWidget(cancelbtn);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(pathRow);
    layout->addWidget(Label2);
    layout->addLayout(buttons);

    m_chooseFolder = [this] {
        return QFileDialog::getExistingDirectory(this, QStringLiteral("Export Path"),
                                                 dbfiletxt->text());
    };

    connectGuarded(m_ctx.prompter, dirbtn, &QToolButton::clicked, this,
                   &ExportDialog::chooseFolder);
    connectGuarded(m_ctx.prompter, exportbtn, &QPushButton::clicked, this,
                   &ExportDialog::startExport);
    connectGuarded(m_ctx.prompter, cancelbtn, &QPushButton::clicked, this,
                   &ExportDialog::closeWindow);
}

void ExportDialog::showEvent(QShowEvent* event)
{
    prepareForShow();
    QDialog::showEvent(event);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void ExportDialog::prepareForShow()
{
    dbfiletxt->setText(m_ctx.run.exportPath);
    exportbtn->setFocus();
}

void ExportDialog::chooseFolder()
{
    QString folder = m_chooseFolder();
    if (folder.isEmpty())
        return;
    while (folder.endsWith(u'/'))
        folder.chop(1);
    folder += u'/';
    dbfiletxt->setText(folder);
    m_ctx.settings.record().expdir = SettingsRecord::fit(folder);
    try {
        m_ctx.settings.savecfg();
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

void ExportDialog::closeWindow()
{
    done(QDialog::Rejected);
}

} // namespace vandrel::gui
