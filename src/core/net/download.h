#pragma once

#include "core/net/httpclient.h"

#include <QList>
#include <QString>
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
    // A deliberate pause between the size request and the transfer.
    virtual void pause(int ms) = 0;
};

// Pause between the size request and the transfer, so the two requests do not crowd the
// server.
inline constexpr int pauseBeforeTransferMs = 500;

// Fetches one item: a HEAD request for its size, then the GET into the local file. A failure
// is reported to the view ("Status: n" for a status of 400 or more, then "Error: " and the
// message) and ends this item only. Returns true when the file arrived whole.
bool downloadFile(const DownloadItem& item, const HttpOptions& options, DownloadView& view);

// The total size announced by a HEAD response: the last Content-Length header, 0 when there
// is none. Throws HttpError when its value is not a number.
qint64 contentLength(const HeaderList& headers);

} // namespace vandrel::net
