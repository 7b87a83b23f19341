/*
 * Keeps the windows painted while an import occupies the GUI thread, and keeps user input away
 * from them. The order is begin, any number of progress calls, then end: begin installs an event
 * filter on the application, progress moves the bar and runs pending events, and end flushes the
 * held input and removes the filter. m_blocking is true exactly while the filter is installed.
 */
#include "gui/licence/importprogressdialog.h"

#include "gui/widgets/placement.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

namespace vandrel::gui {

namespace {

// Types not listed here, such as paint, timer and resize events, still reach their widgets.
bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    // Closing a window (the main window above all) would pull the database from under the
    // import.
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

} // namespace

ImportProgressDialog::ImportProgressDialog(QWidget* parent)
    : QDialog(parent),
      Label1(new QLabel(
          QStringLiteral("Database import in progress. This may take up to 20 minutes for a "
                         "full national database import depending upon your computer speed. "
                         "State database or weekly databases are much faster. This dialog "
                         "will close once the operation is complete."),
          this)),
      pbImport(new QProgressBar(this))
{
    setObjectName(QStringLiteral("busyfrm"));
    setWindowTitle(QStringLiteral("System Busy"));
    // No close button: the window goes away when the import is over.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(false);

    setAutoFillBackground(true);
    QPalette yellow = palette();
    yellow.setColor(QPalette::Window, Qt::yellow);
    yellow.setColor(QPalette::WindowText, Qt::black);
    setPalette(yellow);

    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setCursor(Qt::WaitCursor);
    Label1->setMinimumWidth(420);

    pbImport->setObjectName(QStringLiteral("pbImport"));
    pbImport->setAccessibleName(QStringLiteral("Records imported"));
    // A range of 0 to 0 would turn the bar into a busy indicator, so an empty bar starts at 0 to
    // 1.
    pbImport->setRange(0, 1);
    pbImport->setValue(0);
    pbImport->setFormat(QStringLiteral("%v of %m"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(pbImport);
    layout->setContentsMargins(16, 16, 16, 16);
}

ImportProgressDialog::~ImportProgressDialog()
{
    // Covers a window destroyed between begin and end.
    if (m_blocking)
        qApp->removeEventFilter(this);
}

void ImportProgressDialog::begin()
{
    pbImport->setRange(0, 1);
    pbImport->setValue(0);
    // A second begin without an end resets the bar but does not install the filter again.
    if (!m_blocking) {
        qApp->installEventFilter(this);
        m_blocking = true;
    }
    adjustSize();
    centreOnScreen(this);
    show();
    raise();
}

void ImportProgressDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    prepareForShow();
}

void ImportProgressDialog::prepareForShow()
{
    // Excluded input is not discarded: it stays queued until end() delivers it to the filter.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ImportProgressDialog::progress(qint64 done, qint64 total)
{
    // The bar counts in ints; a larger total is shown in proportion.
    const qint64 limit = std::numeric_limits<int>::max();
    // The added 1 keeps the scaled total within an int. A total of 5000000000 gives 2 + 1 = 3, so
    // the range ends at 1666666666, and 2500000000 records done show as 833333333.
    const qint64 scale = total > limit ? total / limit + 1 : 1;
    // A total of 0 gives the range 0 to 1, again to avoid the busy indicator.
    pbImport->setRange(0, static_cast<int>(std::max<qint64>(total, 1) / scale));
    // A count beyond the total stops at the full bar.
    pbImport->setValue(static_cast<int>(std::min(done, total) / scale));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ImportProgressDialog::end()
{
    // Input held back meanwhile arrives now, and the filter drops it.
    if (m_blocking) {
        // This has to run before the filter is removed; otherwise a click made during the import
        // would still press a button.
        QCoreApplication::processEvents();
        qApp->removeEventFilter(this);
        m_blocking = false;
    }
    hide();
}

bool ImportProgressDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Events for objects that are not widgets pass; the widget events that follow from them are
    // caught here.
    if (m_blocking && watched->isWidgetType() && isUserInput(event->type())) {
        // A close event left accepted would still close the window.
        event->ignore();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace vandrel::gui
