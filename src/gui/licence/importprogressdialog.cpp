/*
 * Shows how far a licence import has come and turns the wish to stop it into a signal. begin()
 * opens the window, extracting(), progress() and stage() repaint it while the import moves on, and
 * end() hides it. Two flags steer it: m_running decides whether closing really closes the window,
 * and the enabled state of cancelbtn tells whether a cancel can still be asked for. The button,
 * the window's close and Escape all lead to requestCancel(), at most once per run.
 */
#include "gui/licence/importprogressdialog.h"

#include "gui/widgets/placement.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

namespace vandrel::gui {

ImportProgressDialog::ImportProgressDialog(QWidget* parent)
    : QDialog(parent),
      Label1(new QLabel(
          QStringLiteral("Database import in progress. This may take up to 20 minutes for a "
                         "full national database import depending upon your computer speed. "
                         "State database or weekly databases are much faster. This dialog "
                         "will close once the operation is complete."),
          this)),
      pbImport(new QProgressBar(this)), stagelbl(new QLabel(this)),
      cancelbtn(new QPushButton(QStringLiteral("Cancel"), this))
{
    setObjectName(QStringLiteral("busyfrm"));
    setWindowTitle(QStringLiteral("System Busy"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(false);

    // The labels inherit this palette, so black text is set along with the yellow; light text from
    // a dark desktop theme would be hard to read on it.
    setAutoFillBackground(true);
    QPalette yellow = palette();
    yellow.setColor(QPalette::Window, Qt::yellow);
    yellow.setColor(QPalette::WindowText, Qt::black);
    setPalette(yellow);

    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setMinimumWidth(420);

    pbImport->setObjectName(QStringLiteral("pbImport"));
    pbImport->setAccessibleName(QStringLiteral("Records imported"));
    // A range of 0 to 1 gives an empty bar; 0 to 0 would make it run as a busy indicator.
    pbImport->setRange(0, 1);
    pbImport->setValue(0);
    pbImport->setFormat(QStringLiteral("%v of %m"));

    stagelbl->setObjectName(QStringLiteral("stagelbl"));
    stagelbl->setWordWrap(true);
    stagelbl->setAlignment(Qt::AlignCenter);

    cancelbtn->setObjectName(QStringLiteral("cancelbtn"));
    // Enter presses an auto-default button, which here would cancel the import.
    cancelbtn->setAutoDefault(false);
    connect(cancelbtn, &QPushButton::clicked, this, &ImportProgressDialog::requestCancel);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancelbtn);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(pbImport);
    layout->addWidget(stagelbl);
    layout->addLayout(buttons);
    layout->setContentsMargins(16, 16, 16, 16);
}

// Undoes what the last run left behind, above all a disabled cancelbtn, so one window can serve
// several imports.
void ImportProgressDialog::begin()
{
    pbImport->setRange(0, 1);
    pbImport->setValue(0);
    stagelbl->setText(QStringLiteral("Reading the records..."));
    cancelbtn->setEnabled(true);
    m_running = true;
    adjustSize();
    centreOnScreen(this);
    show();
    raise();
}

void ImportProgressDialog::extracting()
{
    pbImport->setRange(0, 0);
    // After a cancel request the button is off and "Cancelling..." has to stay, so a late report
    // leaves the text alone.
    if (cancelbtn->isEnabled())
        stagelbl->setText(QStringLiteral("Unpacking the archives..."));
}

void ImportProgressDialog::stage(licence::ImportStage stage)
{
    switch (stage) {
    case licence::ImportStage::Indexes:
        if (cancelbtn->isEnabled())
            stagelbl->setText(QStringLiteral("Making the indexes..."));
        return;
    case licence::ImportStage::Saving:
        // The commit cannot be undone part way: the button says so rather than be ignored.
        cancelbtn->setEnabled(false);
        stagelbl->setText(QStringLiteral("Saving the new records. This step cannot be "
                                         "cancelled."));
        return;
    }
}

void ImportProgressDialog::progress(qint64 done, qint64 total)
{
    if (cancelbtn->isEnabled())
        stagelbl->setText(QStringLiteral("Reading the records..."));
    // The bar counts in ints; a larger total is shown in proportion.
    const qint64 limit = std::numeric_limits<int>::max();
    // For a total of 5,000,000,000 the scale is 2 + 1 = 3: the bar runs to 1,666,666,666, and
    // 2,500,000,000 done stands at 833,333,333. The + 1 makes up for the division rounding down. A
    // total of 0 gives an empty bar from 0 to 1.
    const qint64 scale = total > limit ? total / limit + 1 : 1;
    pbImport->setRange(0, static_cast<int>(std::max<qint64>(total, 1) / scale));
    pbImport->setValue(static_cast<int>(std::min(done, total) / scale));
}

void ImportProgressDialog::end()
{
    m_running = false;
    hide();
}

void ImportProgressDialog::requestCancel()
{
    // Once asked, the rollback takes its moment; a second press would add nothing.
    cancelbtn->setEnabled(false);
    stagelbl->setText(QStringLiteral("Cancelling..."));
    Q_EMIT cancelRequested();
}

void ImportProgressDialog::closeEvent(QCloseEvent* event)
{
    if (!m_running) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
    if (cancelbtn->isEnabled())
        requestCancel();
}

// Escape arrives here without passing through closeEvent(), so both need the test of m_running.
void ImportProgressDialog::reject()
{
    if (!m_running)
        QDialog::reject();
    else if (cancelbtn->isEnabled())
        requestCancel();
}

} // namespace vandrel::gui
