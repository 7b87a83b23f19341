#pragma once

#include "core/app/errors.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace vandrel::net {

// A request that did not end with an acceptable response: no connection, time-out, TLS
// failure, a refused status, a body cut short. The text says which.
class HttpError : public Error
{
public:
    using Error::Error;
};

// How a client connects. The certificate authorities are added to the system's ones (a test
// passes the throw-away authority of its own server); verification always stays on.
struct HttpOptions
{
    QList<QSslCertificate> extraCaCertificates;
    int connectTimeoutMs = 10000;
    int ioTimeoutMs = 10000;
};

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// HTTPS requests run to completion one at a time. While one runs, the caller's thread keeps
// processing events (a nested event loop), so windows repaint. Redirects are followed unless
// they lead from HTTPS to plain HTTP.
class HttpClient
{
public:
    explicit HttpClient(HttpOptions options = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Sends a HEAD request and returns the response headers in the order received.
    // `acceptable` lists the statuses taken as success; empty accepts any.
    HeaderList head(const QUrl& url, const QList<int>& acceptable = {});

    // Called with the number of body bytes written so far, each time data arrives.
    using Progress = std::function<void(qint64 received)>;

    // Sends a GET request and writes the body into `path`, which is created or emptied before
    // the request goes out. Returns the number of bytes written.
    qint64 get(const QUrl& url, const QString& path, const QList<int>& acceptable,
               const Progress& progress = {});

    // Status of the last response received, 0 when none arrived.
    int lastStatus() const { return m_lastStatus; }

private:
    struct Outcome;
    Outcome run(const QByteArray& verb, const QUrl& url, const QList<int>& acceptable,
                const std::function<bool(const QByteArray&)>& sink, const Progress& progress);

    HttpOptions m_options;
    std::unique_ptr<QNetworkAccessManager> m_manager;
    int m_lastStatus = 0;
};

} // namespace vandrel::net
