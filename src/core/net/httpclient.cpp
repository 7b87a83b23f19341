/*
 * Sends HEAD and GET requests through Qt's network manager and turns each reply into one outcome.
 * The client creates a request and starts it; arriving data then goes through onReadyRead() to the
 * file, while a timer watches for silence. To end a reply early, this side first notes the reason
 * in m_failure or m_cancelling and then aborts. onReplyFinished() looks at those notes before it
 * judges the reply itself. Each ending passes through finish(), which lets only the first one
 * through.
 */
#include "core/net/httpclient.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>

namespace vandrel::net {

namespace {

// Failures of the transport (connection, TLS, time-out, protocol), as opposed to the errors
// Qt derives from an HTTP status, which the caller judges against its acceptable list.
bool isTransportError(QNetworkReply::NetworkError error)
{
    // Qt numbers connection and proxy errors below 200 and protocol errors in the 300s; the 200s
    // and 400s stand for HTTP statuses. A 404 arrives as error 203, so it is no transport error
    // and is left to refused().
    const int code = int(error);
    return (code >= 1 && code < 200) || (code >= 300 && code < 400);
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

HttpRequest::HttpRequest(const HttpOptions& options, QByteArray verb, QUrl url,
                         QList<int> acceptable, QObject* parent)
    : QObject(parent), m_options(options), m_verb(std::move(verb)), m_url(std::move(url)),
      m_acceptable(std::move(acceptable))
{
    m_idle.setSingleShot(true);
    connect(&m_idle, &QTimer::timeout, this, &HttpRequest::onIdle);
}

HttpRequest::~HttpRequest()
{
    // Going away unfinished: the reply is dropped without telling anyone.
    if (m_reply) {
        // abort() emits the reply's finished signal at once, so without the disconnect
        // onReplyFinished() would run on an object being destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
        delete m_reply.data();
    }
}

void HttpRequest::start(QNetworkAccessManager& manager, const QString& path)
{
    if (!path.isEmpty()) {
        m_file = std::make_unique<QFile>(path);
        // Unbuffered, so that a full disk shows in the count write() returns, which take() checks,
        // and not at some later flush.
        if (!m_file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
            // Reported from the event loop, so that the caller has connected by then.
            QTimer::singleShot(0, this, [this, text = path + u": " + m_file->errorString()] {
                finish(HttpOutcome::Failed, text);
            });
            return;
        }
    }
    QNetworkRequest request(m_url);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    if (!m_options.extraCaCertificates.isEmpty())
        tls.addCaCertificates(m_options.extraCaCertificates);
    request.setSslConfiguration(tls);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    m_reply = m_verb == "HEAD" ? manager.head(request) : manager.get(request);

    // One timer serves both time-outs: the connect time-out until the TLS session stands, the
    // I/O time-out after that, restarted whenever anything arrives.
    m_idle.start(m_options.connectTimeoutMs);
    connect(m_reply, &QNetworkReply::encrypted, this, [this] {
        m_connected = true;
        m_idle.start(m_options.ioTimeoutMs);
    });
    // A redirect may lead to another server, so the connect time-out applies afresh.
    connect(m_reply, &QNetworkReply::redirected, this, [this] {
        m_connected = false;
        m_idle.start(m_options.connectTimeoutMs);
    });
    connect(m_reply, &QNetworkReply::readyRead, this, &HttpRequest::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &HttpRequest::onReplyFinished);
    // A reply that finished before the connections were made has already sent its signal. Should
    // the handler run twice, the second run stops at m_finished.
    if (m_reply->isFinished())
        QTimer::singleShot(0, this, &HttpRequest::onReplyFinished);
}

void HttpRequest::abort()
{
    if (m_finished)
        return;
    // Set before the reply is aborted, because onReplyFinished() runs inside that call and reads
    // it.
    m_cancelling = true;
    if (m_reply && !m_reply->isFinished())
        m_reply->abort(); // its finished signal comes back before abort() returns
    // Still open when there was no reply to abort: the file could not be opened, or the reply had
    // finished and its report was still queued.
    if (!m_finished)
        finish(HttpOutcome::Cancelled, QStringLiteral("Cancelled"));
}

// Gives 0 as long as no status has been received, because the missing attribute converts to 0.
int HttpRequest::statusNow() const
{
    return m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

bool HttpRequest::refused(int status) const
{
    return !m_acceptable.isEmpty() && !m_acceptable.contains(status);
}

// False means a short write. A HEAD request has no file, so its data would only be counted. The
// receiver of progress may call abort(), so the request can be finished when this returns true;
// callers have to look at m_finished before going on.
bool HttpRequest::take(const QByteArray& chunk)
{
    if (m_file && m_file->write(chunk) != chunk.size())
        return false;
    m_outcome.received += chunk.size();
    Q_EMIT progress(m_outcome.received);
    return true;
}

void HttpRequest::onIdle()
{
    if (m_finished || !m_reply)
        return;
    // The reason is noted before the abort, which would otherwise be reported as Qt's own
    // cancelled operation.
    m_failure = m_connected ? QStringLiteral("I/O timeout of %1 ms exceeded for %2")
                                  .arg(m_options.ioTimeoutMs)
                                  .arg(m_url.toDisplayString())
                            : QStringLiteral("Connect timeout of %1 ms exceeded for %2")
                                  .arg(m_options.connectTimeoutMs)
                                  .arg(m_url.toDisplayString());
    m_reply->abort();
}

void HttpRequest::onReadyRead()
{
    // The encrypted signal does not come when Qt reuses an open connection, as a GET after a HEAD
    // to the same server may do. Arriving data proves the connection just as well.
    m_connected = true;
    m_idle.start(m_options.ioTimeoutMs);
    const int status = statusNow();
    if (status > 0)
        m_outcome.status = status;
    if (!m_failure.isEmpty() || m_cancelling)
        return;
    if (isRedirect(status)) {
        // The body of a redirect is thrown away, so that it reaches neither the file nor the byte
        // count.
        m_reply->readAll();
        return;
    }
    if (refused(status)) {
        m_failure = QStringLiteral("Unexpected response status code: %1").arg(status);
        // Qt ends a reply whose status it maps to an error by itself; aborting it too races
        // with Qt's own report of that error.
        if (status < 400)
            m_reply->abort();
        return;
    }
    const QByteArray chunk = m_reply->readAll();
    if (chunk.isEmpty())
        return;
    if (!take(chunk) && !m_finished) {
        m_failure = QStringLiteral("Unable to write the downloaded data");
        m_reply->abort();
    }
}

void HttpRequest::onReplyFinished()
{
    if (m_finished)
        return;
    m_idle.stop();
    const int status = statusNow();
    if (status > 0)
        m_outcome.status = status;
    // The order matters. After an abort from this side Qt reports error 5, a cancelled operation,
    // which isTransportError() accepts; the cancel flag and the noted failure must therefore be
    // looked at first.
    if (m_cancelling)
        return finish(HttpOutcome::Cancelled, QStringLiteral("Cancelled"));
    if (!m_failure.isEmpty())
        return finish(HttpOutcome::Failed, m_failure);
    if (isTransportError(m_reply->error()))
        return finish(HttpOutcome::Failed, m_reply->errorString());
    if (status <= 0)
        return finish(HttpOutcome::Failed,
                      QStringLiteral("No response from %1").arg(m_url.toDisplayString()));
    // Catches a refused response without a body, for which onReadyRead() never ran.
    if (refused(status))
        return finish(HttpOutcome::Failed,
                      QStringLiteral("Unexpected response status code: %1").arg(status));

    // Whatever is still buffered after the last readyRead.
    const QByteArray rest = m_reply->readAll();
    if (!rest.isEmpty() && !take(rest))
        return finish(HttpOutcome::Failed, QStringLiteral("Unable to write the downloaded data"));
    if (m_finished)
        return; // aborted by a receiver of the progress report
    // A body shorter than announced is a cut connection, whatever the transport said.
    if (m_verb == "GET") {
        bool ok = false;
        const qint64 announced =
            m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
        if (ok && announced != m_outcome.received)
            return finish(HttpOutcome::Failed,
                          QStringLiteral("Connection closed after %1 of %2 bytes")
                              .arg(m_outcome.received)
                              .arg(announced));
    }
    m_outcome.headers = m_reply->rawHeaderPairs();
    finish(HttpOutcome::Done);
}

void HttpRequest::finish(HttpOutcome::Result result, const QString& error)
{
    if (m_finished)
        return;
    // Set before anything else, so that a receiver calling abort() from the signal changes
    // nothing. The file is closed before the signal as well, because a receiver may remove it, as
    // Download does after a failure.
    m_finished = true;
    m_idle.stop();
    if (m_file)
        m_file->close();
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    m_outcome.result = result;
    m_outcome.error = error;
    Q_EMIT finished(m_outcome);
}

HttpClient::HttpClient(HttpOptions options)
    : m_options(std::move(options)), m_manager(std::make_unique<QNetworkAccessManager>())
{
    m_manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

// Defined here because the header only declares QNetworkAccessManager, and the unique_ptr needs
// the whole type to delete it.
HttpClient::~HttpClient() = default;

HttpRequest* HttpClient::head(const QUrl& url, const QList<int>& acceptable)
{
    auto* request =
        new HttpRequest(m_options, QByteArrayLiteral("HEAD"), url, acceptable, m_manager.get());
    request->start(*m_manager, {});
    return request;
}

HttpRequest* HttpClient::get(const QUrl& url, const QString& path, const QList<int>& acceptable)
{
    auto* request =
        new HttpRequest(m_options, QByteArrayLiteral("GET"), url, acceptable, m_manager.get());
    request->start(*m_manager, path);
    return request;
}

} // namespace vandrel::net
