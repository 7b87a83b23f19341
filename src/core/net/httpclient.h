#pragma once

#include "core/app/errors.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace vandrel::net {

// A value that should come from a server is unusable (a Content-Length that is not a number).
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

// How a request ended.
struct HttpOutcome
{
    enum Result
    {
        Done,     // an acceptable response arrived whole
        Failed,   // no connection, time-out, TLS failure, a refused status, a body cut short
        Cancelled // abort() was called
    };
    Result result = Failed;
    int status = 0;      // of the last response received, 0 when none arrived
    HeaderList headers;  // Done: the response headers in the order received
    qint64 received = 0; // body bytes taken in
    QString error;       // Failed: what went wrong; Cancelled: "Cancelled"
    bool ok() const { return result == Done; }
};

// One request under way. It reports the body bytes taken in so far and ends exactly once with
// `finished`, never before the caller's code has returned to the event loop (so a caller
// connects after starting it), except that abort() ends it before returning. The receiver of
// `finished` may deleteLater() it.
class HttpRequest : public QObject
{
    Q_OBJECT

public:
    ~HttpRequest() override;

    // Stops the request; it ends Cancelled, unless it had already ended.
    void abort();
    bool isFinished() const { return m_finished; }
    const HttpOutcome& outcome() const { return m_outcome; }

Q_SIGNALS:
    void progress(qint64 received);
    void finished(const vandrel::net::HttpOutcome& outcome);

private:
    friend class HttpClient;
    HttpRequest(const HttpOptions& options, QByteArray verb, QUrl url, QList<int> acceptable,
                QObject* parent);
    // Sends the request; a GET first creates or empties `path` to write the body into.
    void start(QNetworkAccessManager& manager, const QString& path);
    void onReadyRead();
    void onIdle();
    void onReplyFinished();
    bool take(const QByteArray& chunk);
    int statusNow() const;
    bool refused(int status) const;
    void finish(HttpOutcome::Result result, const QString& error = {});

    HttpOptions m_options;
    QByteArray m_verb;
    QUrl m_url;
    QList<int> m_acceptable;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<QFile> m_file;
    QTimer m_idle;
    bool m_connected = false;
    bool m_finished = false;
    QString m_failure; // set when this side decided to end the reply
    bool m_cancelling = false;
    HttpOutcome m_outcome;
};

// Starts HTTPS requests. Redirects are followed unless they lead from HTTPS to plain HTTP.
// The requests belong to the client and go with it.
class HttpClient
{
public:
    explicit HttpClient(HttpOptions options = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // A HEAD request; its outcome holds the response headers. `acceptable` lists the statuses
    // taken as success; empty accepts any.
    HttpRequest* head(const QUrl& url, const QList<int>& acceptable = {});

    // A GET request writing the body into `path`, which is created or emptied before the
    // request goes out. A body shorter than announced fails.
    HttpRequest* get(const QUrl& url, const QString& path, const QList<int>& acceptable);

private:
    HttpOptions m_options;
    std::unique_ptr<QNetworkAccessManager> m_manager;
};

} // namespace vandrel::net
