/*
 * Fetches one file as a chain of steps driven by the event loop: a HEAD request for the size, a
 * single-shot timer, then a GET into the file. The stage tells cancel() and the destructor what is
 * under way and so what has to be stopped. The request pointer is cleared as soon as a request
 * reports its end. Success, failure and cancelling all leave through end(); only destruction goes
 * without a signal. Two helpers turn byte counts into text and read the announced size.
 */
#include "core/net/download.h"

#include <QFile>
#include <cmath>

namespace vandrel::net {

QString formatsize(qint64 bytes)
{
    static constexpr const char16_t* units[] = {u" KB", u" MB", u"GB", u" TB"};
    if (bytes < 1024)
        return QString::number(bytes) + u" B";
    // The scale is the size of the current unit, which fits while the count is below 1024 of it.
    // For 1536 bytes the first pass has 1536 < 1048576, so 1536 / 1024 gives "1.50" and then "1.5
    // KB".
    double scale = 1024.0;
    for (const char16_t* unit : units) {
        if (double(bytes) < scale * 1024.0) {
            // "0.##": rounded to two decimals, trailing zeros dropped.
            const double value = std::round(double(bytes) / scale * 100.0) / 100.0;
            QString text = QString::number(value, 'f', 2);
            // The two fixed decimals guarantee a point, which stops the loop before it reaches the
            // whole number: "10.00" becomes "10." and then "10".
            while (text.endsWith(u'0'))
                text.chop(1);
            if (text.endsWith(u'.'))
                text.chop(1);
            return text + QString::fromUtf16(unit);
        }
        scale *= 1024.0;
    }
    return {};
}

qint64 contentLength(const HeaderList& headers)
{
    // The loop does not stop at the first match: a later header replaces an earlier value, and a
    // bad one throws even when a good one follows.
    qint64 total = 0;
    for (const auto& [name, value] : headers) {
        if (name.toLower() != "content-length")
            continue;
        bool ok = false;
        total = value.trimmed().toLongLong(&ok);
        if (!ok || total < 0)
            throw HttpError(QStringLiteral("\"%1\" is an invalid Content-Length")
                                .arg(QString::fromLatin1(value)));
    }
    return total;
}

Download::Download(DownloadItem item, const HttpOptions& options, DownloadView& view,
                   QObject* parent)
    : QObject(parent), m_item(std::move(item)), m_view(view), m_client(options)
{
    m_pause.setSingleShot(true);
    m_pause.setInterval(pauseBeforeTransferMs);
    connect(&m_pause, &QTimer::timeout, this, &Download::startTransfer);
}

Download::~Download()
{
    // Going away mid-transfer: the partial file goes too, quietly.
    if (m_stage == Stage::Transferring && m_request) {
        // Disconnected first, so nothing calls back into an object being destroyed. Deleting the
        // request also closes its file before the file is removed.
        m_request->disconnect(this);
        delete m_request;
        QFile::remove(m_item.file);
    }
}

void Download::start()
{
    if (m_stage != Stage::Idle)
        return;
    m_stage = Stage::Sizing;
    m_view.determiningSize();
    // Without a list of acceptable statuses, a server that answers HEAD with 405 does not end the
    // download; the GET decides.
    m_request = m_client.head(m_item.url);
    connect(m_request, &HttpRequest::finished, this, &Download::onSized);
}

void Download::cancel()
{
    switch (m_stage) {
    case Stage::Idle:
    // Cancelling before start() ends the download too, and a later start() then does nothing.
    case Stage::Pausing:
        m_pause.stop();
        end(Result::Cancelled);
        return;
    case Stage::Sizing:
    case Stage::Transferring:
        m_request->abort(); // its outcome, Cancelled, arrives before abort() returns
        return;
    case Stage::Over:
        return;
    }
}

void Download::onSized(const HttpOutcome& outcome)
{
    // This runs inside the request's own signal, so the request may only be deleted later, from
    // the event loop.
    m_request->deleteLater();
    m_request = nullptr;
    if (outcome.result == HttpOutcome::Cancelled)
        return end(Result::Cancelled);
    if (!outcome.ok())
        return fail(outcome);
    try {
        m_total = contentLength(outcome.headers);
    } catch (const HttpError& e) {
        m_view.logLine(u"Error: " + e.text());
        return end(Result::Failed);
    }
    m_stage = Stage::Pausing;
    m_pause.start();
}

void Download::startTransfer()
{
    m_stage = Stage::Transferring;
    m_request = m_client.get(m_item.url, m_item.file, {200});
    connect(m_request, &HttpRequest::progress, this,
            [this](qint64 received) { m_view.received(received, m_total); });
    connect(m_request, &HttpRequest::finished, this, &Download::onTransferred);
}

void Download::onTransferred(const HttpOutcome& outcome)
{
    m_request->deleteLater();
    m_request = nullptr;
    if (outcome.ok())
        return end(Result::Arrived);
    // Half a file must not pass for a whole one later.
    QFile::remove(m_item.file);
    if (outcome.result == HttpOutcome::Cancelled)
        return end(Result::Cancelled);
    fail(outcome);
}

void Download::fail(const HttpOutcome& outcome)
{
    if (outcome.status >= 400)
        m_view.logLine(QStringLiteral("Status: %1").arg(outcome.status));
    m_view.logLine(u"Error: " + outcome.error);
    end(Result::Failed);
}

void Download::end(Result result)
{
    // The stage changes before the signal goes out, so a receiver that calls cancel() or
    // isRunning() already finds the download over.
    m_stage = Stage::Over;
    Q_EMIT finished(result);
}

} // namespace vandrel::net
