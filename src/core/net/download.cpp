/*
 * Fetches one item at a time and formats byte counts as short texts. downloadFile asks for the
 * size with HEAD, pauses, then transfers with GET, handing that size on with each progress report.
 * Both requests share one client, and an HttpError from either becomes log lines.
 */
#include "core/net/download.h"

#include <QLocale>
#include <cmath>

namespace vandrel::net {

QString formatsize(qint64 bytes)
{
    static constexpr const char16_t* units[] = {u" KB", u" MB", u"GB", u" TB"};
    if (bytes < 1024)
        return QString::number(bytes) + u" B";
    double scale = 1024.0;
    // A unit serves values below 1024 of itself: 1536 gives "1.5 KB", while 1048576 fails the KB
    // test and becomes "1 MB".
    for (const char16_t* unit : units) {
        if (double(bytes) < scale * 1024.0) {
            // "0.##": rounded to two decimals, trailing zeros dropped.
            const double value = std::round(double(bytes) / scale * 100.0) / 100.0;
            QString text = QString::number(value, 'f', 2);
            // The point stops this loop, so 10240 goes from "10.00" to "10." and keeps the zero of
            // its 10.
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

bool downloadFile(const DownloadItem& item, const HttpOptions& options, DownloadView& view)
{
    HttpClient client(options);
    try {
        view.determiningSize();
        const qint64 total = contentLength(client.head(item.url));
        view.pause(pauseBeforeTransferMs);
        client.get(item.url, item.file, {200},
                   [&view, total](qint64 received) { view.received(received, total); });
        return true;
    } catch (const HttpError& e) {
        // The status is 0 when no response came, and then only the error line is logged.
        if (client.lastStatus() >= 400)
            view.logLine(QStringLiteral("Status: %1").arg(client.lastStatus()));
        view.logLine(u"Error: " + e.text());
        return false;
    }
}

} // namespace vandrel::net
