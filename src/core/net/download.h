#pragma once

#include "core/net/httpclient.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

namespace vandrel::net {

// Byte count as the download window shows it: "0 B", "1.5 KB", "5GB", empty from 1024^5 on.
QString formatsize(qint64 bytes);

// One file to fetch: where from and where to.
struct DownloadItem
{
    QUrl url;
    QString file;
};

// What a download reports while it runs; the download window implements it.
class DownloadView
{
public:
    virtual ~DownloadView() = default;
    // The size request is under way.
    virtual void determiningSize() = 0;
    // Data arrived; total is 0 when the server gave no size.
    virtual void received(qint64 bytes, qint64 total) = 0;
    // A line for the error log.
    virtual void logLine(const QString& line) = 0;
};

// Pause between the size request and the transfer, so the two requests do not crowd the
// server.
inline constexpr int pauseBeforeTransferMs = 500;

// Fetches one item without holding up its thread: a HEAD request for its size, a pause, then
// the GET into the local file. A failure is reported to the view ("Status: n" for a status of
// 400 or more, then "Error: " and the message). When the transfer fails or is cancelled, the
// partial file is removed; a file left by an earlier run is touched only once the transfer
// starts. Ends exactly once with `finished`; cancel() ends it before returning.
class Download : public QObject
{
    Q_OBJECT

public:
    enum class Result
    {
        Arrived,
        Failed,
        Cancelled
    };
    Q_ENUM(Result)

    // The view must outlive the download.
    Download(DownloadItem item, const HttpOptions& options, DownloadView& view,
             QObject* parent = nullptr);
    ~Download() override;

    const DownloadItem& item() const { return m_item; }
    // Starts the size request; once only.
    void start();
    // Stops whatever is under way; the download ends Cancelled unless it had already ended.
    void cancel();
    bool isRunning() const { return m_stage != Stage::Idle && m_stage != Stage::Over; }

Q_SIGNALS:
    void finished(vandrel::net::Download::Result result);

private:
    enum class Stage
    {
        Idle,
        Sizing,
        Pausing,
        Transferring,
        Over
    };
    void onSized(const HttpOutcome& outcome);
    void startTransfer();
    void onTransferred(const HttpOutcome& outcome);
    void fail(const HttpOutcome& outcome);
    void end(Result result);

    DownloadItem m_item;
    DownloadView& m_view;
    HttpClient m_client;
    HttpRequest* m_request = nullptr;
    QTimer m_pause;
    qint64 m_total = 0;
    Stage m_stage = Stage::Idle;
};

// The total size announced by a HEAD response: the last Content-Length header, 0 when there
// is none. Throws HttpError when its value is not a number.
qint64 contentLength(const HeaderList& headers);

} // namespace vandrel::net
