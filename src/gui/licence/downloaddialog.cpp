#include "gui/licence/downloaddialog.h"

#include "core/licence/licencefetch.h"
#include "gui/widgets/placement.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace vandrel::gui {

namespace {

// Pause before the first request of a showing, so the window is on screen first.
constexpr int startDelayMs = 300;
// Byte display refresh while data streams in.
constexpr qint64 refreshMs = 40;

} // namespace

DownloadDialog::DownloadDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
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
    cancelbtn = new QPushButton(QStringLiteral("Cancel"), this);
    cancelbtn->setObjectName(QStringLiteral("cancelbtn"));
    cancelbtn->setEnabled(false);
    connect(cancelbtn, &QPushButton::clicked, this, &DownloadDialog::cancel);
    m_startDelay.setSingleShot(true);
    m_startDelay.setInterval(startDelayMs);
    connect(&m_startDelay, &QTimer::timeout, this, &DownloadDialog::beginRun);
    m_byteRefresh.setSingleShot(true);
    connect(&m_byteRefresh, &QTimer::timeout, this, &DownloadDialog::showBytes);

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
    buttons->addWidget(cancelbtn);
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
    if (m_state != State::Idle)
        return;
    if (m_queue.isEmpty()) {
        // Nothing to fetch, so nothing to cancel: the run ends (all arrived) once the window
        // is up, and until then it closes as any other.
        m_cancelled = false;
        QTimer::singleShot(0, this, &DownloadDialog::beginRun);
        return;
    }
    m_state = State::Waiting;
    m_cancelled = false;
    m_failures = 0;
    m_arrived = 0;
    cancelbtn->setEnabled(true);
    closebtn->setEnabled(false);
    m_startDelay.start();
}

void DownloadDialog::beginRun()
{
    if (m_state == State::Fetching)
        return;
    if (!isVisible()) {
        // Hidden again before the run began: the queue waits for the next showing.
        m_state = State::Idle;
        cancelbtn->setEnabled(false);
        return;
    }
    m_state = State::Fetching;
    m_failures = 0;
    m_arrived = 0;
    m_index = 0;
    slog->clear();
    pbDownloads->setRange(0, int(m_queue.size()));
    pbDownloads->setValue(0);
    fetchNext();
}

void DownloadDialog::fetchNext()
{
    const qsizetype n = m_queue.size();
    if (m_cancelled || m_index >= n)
        return endRun();
    lblTop->setText(QStringLiteral("File: %1").arg(m_queue[m_index].file));
    lblDownloads->setText(QStringLiteral("%1 of %2").arg(m_index + 1).arg(n));
    pbBytes->setRange(0, 100);
    pbBytes->setValue(0);
    m_bytes = 0;
    m_total = 0;
    m_current = new net::Download(m_queue[m_index], m_options, *this, this);
    connect(m_current, &net::Download::finished, this, &DownloadDialog::onFileEnded);
    m_current->start();
}

void DownloadDialog::onFileEnded(net::Download::Result result)
{
    m_current->deleteLater();
    m_current = nullptr;
    // Whatever the throttle held back: the bytes that came before the end are the ones to
    // see, above all when the connection broke off. A bar without a size stops running.
    showBytes();
    if (m_total <= 0) {
        pbBytes->setRange(0, 100);
        pbBytes->setValue(result == net::Download::Result::Arrived ? 100 : 0);
    }
    switch (result) {
    case net::Download::Result::Arrived:
        ++m_arrived;
        break;
    case net::Download::Result::Failed:
        ++m_failures;
        lblBytes->setText(m_bytes > 0 ? QStringLiteral("Failed after %1").arg(bytesText())
                                      : QStringLiteral("Failed"));
        break;
    case net::Download::Result::Cancelled:
        lblBytes->setText(m_bytes > 0 ? QStringLiteral("Cancelled after %1").arg(bytesText())
                                      : QStringLiteral("Cancelled"));
        break;
    }
    // The bar counts the files that are here, not the ones tried.
    pbDownloads->setValue(int(m_arrived));
    ++m_index;
    fetchNext();
}

void DownloadDialog::cancel()
{
    if (m_state == State::Idle || m_cancelled)
        return;
    m_cancelled = true;
    logLine(QStringLiteral("Cancelled"));
    if (m_state == State::Waiting) {
        m_startDelay.stop();
        return endRun();
    }
    if (m_current)
        m_current->cancel(); // ends the file now, and with it the run
}

void DownloadDialog::endRun()
{
    const qsizetype queued = m_queue.size();
    // What was not fetched is dropped with the rest: a new run queues afresh.
    m_queue.clear();
    m_state = State::Idle;
    m_allArrived = !m_cancelled && m_failures == 0;
    cancelbtn->setEnabled(false);
    if (m_failures > 0) {
        lblTop->setText(QStringLiteral("Download failed"));
        lblDownloads->setText(QStringLiteral("%1 of %2 files failed").arg(m_failures).arg(queued));
    } else if (m_cancelled) {
        lblTop->setText(QStringLiteral("Download cancelled"));
        lblDownloads->setText(QStringLiteral("%1 of %2 files arrived").arg(m_arrived).arg(queued));
    }
    Q_EMIT runEnded(m_allArrived);
    if (m_allArrived) {
        accept();
        return;
    }
    // The errors would flash past if the window closed now: it waits for the user.
    closebtn->setEnabled(true);
    closebtn->setFocus();
}

void DownloadDialog::determiningSize()
{
    lblBytes->setText(QStringLiteral("Determining size..."));
    m_lastUpdate.invalidate();
}

void DownloadDialog::received(qint64 bytes, qint64 total)
{
    m_bytes = bytes;
    m_total = total;
    // Every chunk counts, but the labels follow only a few times a second (and at the end of
    // a known size): repainting for each of thousands of chunks would slow the transfer. What
    // a throttled chunk brought is shown when the interval is over, even if nothing follows it.
    const bool complete = total > 0 && bytes >= total;
    if (m_lastUpdate.isValid() && m_lastUpdate.elapsed() < refreshMs && !complete) {
        if (!m_byteRefresh.isActive())
            m_byteRefresh.start(int(std::max<qint64>(1, refreshMs - m_lastUpdate.elapsed())));
        return;
    }
    showBytes();
}

QString DownloadDialog::bytesText() const
{
    return m_total > 0 ? QStringLiteral("%1 of %2").arg(formatsize(m_bytes), formatsize(m_total))
                       : QStringLiteral("%1 of unknown size").arg(formatsize(m_bytes));
}

void DownloadDialog::showBytes()
{
    m_byteRefresh.stop();
    m_lastUpdate.start();
    if (m_total > 0) {
        pbBytes->setRange(0, 100);
        pbBytes->setValue(
            int(std::min<qint64>(100, std::llround(double(m_bytes) * 100.0 / double(m_total)))));
    } else {
        // No size given: the bar runs as a busy indicator and the text shows what arrived.
        pbBytes->setRange(0, 0);
    }
    lblBytes->setText(bytesText());
}

void DownloadDialog::logLine(const QString& line)
{
    slog->appendPlainText(line);
}

void DownloadDialog::closeEvent(QCloseEvent* event)
{
    // During a run, closing means stopping it; the window then stays with its log.
    if (isRunning()) {
        event->ignore();
        cancel();
        return;
    }
    QDialog::closeEvent(event);
}

void DownloadDialog::reject()
{
    if (isRunning())
        cancel();
    else
        QDialog::reject();
}

} // namespace vandrel::gui
