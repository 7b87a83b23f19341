#include "gui/licence/downloaddialog.h"

#include "core/licence/licencefetch.h"
#include "gui/widgets/placement.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace vandrel::gui {

namespace {

// Pause before the first request of a showing, so the window is on screen first.
constexpr int startDelayMs = 300;
// Byte display refresh while data streams in.
constexpr qint64 refreshMs = 40;

void letEventsRun()
{
    QCoreApplication::processEvents();
}

} // namespace

DownloadDialog::DownloadDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_base(licence::serviceBaseUrl())
{
    setObjectName(QStringLiteral("dlfrm"));
    setWindowTitle(QStringLiteral("File Downloads"));
    setModal(true);

    lblTop = new QLabel(QStringLiteral("File:"), this);
    lblTop->setObjectName(QStringLiteral("lblTop"));
    lblDownloads = new QLabel(QStringLiteral("0 of 0"), this);
    lblDownloads->setObjectName(QStringLiteral("lblDownloads"));
    pbDownloads = new QProgressBar(this);
    pbDownloads->setObjectName(QStringLiteral("pbDownloads"));
    pbDownloads->setRange(0, 0);
    pbDownloads->setValue(0);
    pbDownloads->setAccessibleName(QStringLiteral("Files"));
    lblBytes = new QLabel(QStringLiteral("0B of 0B"), this);
    lblBytes->setObjectName(QStringLiteral("lblBytes"));
    pbBytes = new QProgressBar(this);
    pbBytes->setObjectName(QStringLiteral("pbBytes"));
    pbBytes->setRange(0, 100);
    pbBytes->setValue(0);
    pbBytes->setAccessibleName(QStringLiteral("Bytes"));
    Label1 = new QLabel(QStringLiteral("Status"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    slog = new QPlainTextEdit(this);
    slog->setObjectName(QStringLiteral("slog"));
    slog->setReadOnly(true);
    Label1->setBuddy(slog);
    slog->setAccessibleName(QStringLiteral("Status"));
    closebtn = new QPushButton(QStringLiteral("Close"), this);
    closebtn->setObjectName(QStringLiteral("closebtn"));
    closebtn->setEnabled(false);
    connect(closebtn, &QPushButton::clicked, this, &DownloadDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblTop);
    layout->addWidget(lblDownloads);
    layout->addWidget(pbDownloads);
    layout->addWidget(lblBytes);
    layout->addWidget(pbBytes);
    layout->addWidget(Label1);
    layout->addWidget(slog, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(closebtn);
    layout->addLayout(buttons);
    resize(460, 300);
}

void DownloadDialog::setSource(const QUrl& base, const net::HttpOptions& options)
{
    m_base = base;
    m_options = options;
}

void DownloadDialog::queuedownload(const QUrl& url, const QString& file)
{
    m_queue.append({url, file});
}

void DownloadDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    centreOnScreen(this);
    // The run starts once the modal loop is going, so the window paints first.
    QTimer::singleShot(0, this, &DownloadDialog::onActivated);
}

void DownloadDialog::onActivated()
{
    letEventsRun();
    const qsizetype n = m_queue.size();
    if (m_started || !isVisible())
        return;
    QThread::msleep(startDelayMs);
    letEventsRun();
    m_started = true;
    m_failures = 0;
    slog->clear();
    closebtn->setEnabled(false);
    pbDownloads->setRange(0, int(n));
    pbDownloads->setValue(0);
    for (qsizetype i = 0; i < n; ++i) {
        lblTop->setText(QStringLiteral("File: %1").arg(m_queue[i].file));
        lblDownloads->setText(QStringLiteral("%1 of %2").arg(i + 1).arg(n));
        letEventsRun();
        if (!downloadfile(i))
            ++m_failures;
        pbDownloads->setValue(int(i + 1));
        letEventsRun();
    }
    m_queue.clear();
    m_started = false;
    if (m_failures == 0) {
        accept();
        return;
    }
    // The errors would flash past if the window closed now: it waits for the user.
    closebtn->setEnabled(true);
    closebtn->setFocus();
}

bool DownloadDialog::downloadfile(qsizetype index)
{
    pbBytes->setRange(0, 100);
    pbBytes->setValue(0);
    return net::downloadFile(m_queue.at(index), m_options, *this);
}

void DownloadDialog::determiningSize()
{
    lblBytes->setText(QStringLiteral("Determining size..."));
    letEventsRun();
    m_lastUpdate.invalidate();
}

void DownloadDialog::received(qint64 bytes, qint64 total)
{
    // Every chunk counts, but the labels follow only a few times a second (and at the end of
    // a known size): repainting for each of thousands of chunks would slow the transfer.
    const bool complete = total > 0 && bytes >= total;
    if (m_lastUpdate.isValid() && m_lastUpdate.elapsed() < refreshMs && !complete)
        return;
    m_lastUpdate.start();
    if (total > 0) {
        pbBytes->setRange(0, 100);
        pbBytes->setValue(
            int(std::min<qint64>(100, std::llround(double(bytes) * 100.0 / double(total)))));
        lblBytes->setText(QStringLiteral("%1 of %2").arg(formatsize(bytes), formatsize(total)));
    } else {
        // No size given: the bar runs as a busy indicator and the text shows what arrived.
        pbBytes->setRange(0, 0);
        lblBytes->setText(QStringLiteral("%1 of unknown size").arg(formatsize(bytes)));
    }
}

void DownloadDialog::logLine(const QString& line)
{
    slog->appendPlainText(line);
    letEventsRun();
}

void DownloadDialog::pause(int ms)
{
    QThread::msleep(ulong(ms));
    letEventsRun();
}

void DownloadDialog::closeEvent(QCloseEvent* event)
{
    // The window closes itself when its run is over.
    if (m_started)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void DownloadDialog::reject()
{
    if (!m_started)
        QDialog::reject();
}

} // namespace vandrel::gui
