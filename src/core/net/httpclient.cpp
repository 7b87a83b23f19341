/*
 * Runs HEAD and GET requests on Qt's asynchronous network classes but blocks the caller until each
 * has ended. Both go through run(), which spins a local event loop while signal handlers restart
 * the timer, check the status and pass body chunks to a sink; get() supplies a sink that writes to
 * a file. Handlers don't throw: they record a failure text and abort the reply, and run() turns
 * that text into an HttpError once the loop has ended.
 */
#include "core/net/httpclient.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>

namespace vandrel::net {

namespace {

// Failures of the transport (connection, TLS, time-out, protocol), as opposed to the errors
// Qt derives from an HTTP status, which the caller judges against its acceptable list.
bool isTransportError(QNetworkReply::NetworkError error)
{
    // Qt numbers connection and proxy errors 1 to 199 and protocol errors from 300; a 404 arrives
    // as 203 and so is left to the status check.
    const int code = int(error);
    return (code >= 1 && code < 200) || (code >= 300 && code < 400);
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

struct HttpClient::Outcome
{
    qint64 received = 0;
    HeaderList headers;
};

HttpClient::HttpClient(HttpOptions options)
    : m_options(std::move(options)), m_manager(std::make_unique<QNetworkAccessManager>())
{
    // Redirects are followed by Qt itself, but not from https to http.
    m_manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

HttpClient::~HttpClient() = default;

HeaderList HttpClient::head(const QUrl& url, const QList<int>& acceptable)
{
    return run(QByteArrayLiteral("HEAD"), url, acceptable, {}, {}).headers;
}

qint64 HttpClient::get(const QUrl& url, const QString& path, const QList<int>& acceptable,
                       const Progress& progress)
{
    QFile file(path);
    // Opening empties an existing file before the request is sent, so a failed transfer leaves an
    // empty or partial file. Unbuffered writing makes a write error show in the sink's result at
    // once instead of at a later flush.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw HttpError(path + u": " + file.errorString());
    const auto sink = [&file](const QByteArray& chunk) {
        return file.write(chunk) == chunk.size();
    };
    const Outcome outcome = run(QByteArrayLiteral("GET"), url, acceptable, sink, progress);
    return outcome.received;
}

HttpClient::Outcome HttpClient::run(const QByteArray& verb, const QUrl& url,
                                    const QList<int>& acceptable,
                                    const std::function<bool(const QByteArray&)>& sink,
                                    const Progress& progress)
{
    // Reset for each request, so that a caller never reads the status of an earlier one after a
    // failure without a response.
    m_lastStatus = 0;
    QNetworkRequest request(url);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    if (!m_options.extraCaCertificates.isEmpty())
        tls.addCaCertificates(m_options.extraCaCertificates);
    request.setSslConfiguration(tls);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);

    std::unique_ptr<QNetworkReply> reply(verb == "HEAD" ? m_manager->head(request)
                                                        : m_manager->get(request));
    QEventLoop loop;
    Outcome outcome;
    QString failure;

    // One timer serves both time-outs: the connect time-out until the TLS session stands, the
    // I/O time-out after that, restarted whenever anything arrives.
    QTimer idle;
    idle.setSingleShot(true);
    bool connected = false;
    idle.start(m_options.connectTimeoutMs);
    QObject::connect(&idle, &QTimer::timeout, &loop, [&] {
        // The text must be set before abort(), which finishes the reply and thereby ends the loop.
        failure = connected ? QStringLiteral("I/O timeout of %1 ms exceeded for %2")
                                  .arg(m_options.ioTimeoutMs)
                                  .arg(url.toDisplayString())
                            : QStringLiteral("Connect timeout of %1 ms exceeded for %2")
                                  .arg(m_options.connectTimeoutMs)
                                  .arg(url.toDisplayString());
        reply->abort();
    });
    const auto alive = [&] {
        connected = true;
        idle.start(m_options.ioTimeoutMs);
    };
    // A plain http request never emits this signal; there the first readyRead switches to the I/O
    // time-out.
    QObject::connect(reply.get(), &QNetworkReply::encrypted, &loop, alive);
    QObject::connect(reply.get(), &QNetworkReply::redirected, &loop, [&] {
        // The new location may need a fresh connection, so the connect time-out applies again.
        connected = false;
        idle.start(m_options.connectTimeoutMs);
    });

    const auto statusNow = [&] {
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    };
    // An empty list accepts every status.
    const auto refused = [&](int status) {
        return !acceptable.isEmpty() && !acceptable.contains(status);
    };

    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        alive();
        const int status = statusNow();
        if (status > 0)
            m_lastStatus = status;
        if (!failure.isEmpty())
            return;
        // Tested before the acceptable list: with {200}, a 302 would otherwise end the request
        // before its target is fetched. Its body is thrown away so that it reaches neither the
        // file nor the byte count.
        if (isRedirect(status)) {
            reply->readAll();
            return;
        }
        if (refused(status)) {
            failure = QStringLiteral("Unexpected response status code: %1").arg(status);
            // Qt has already ended a reply whose status it maps to an error.
            if (reply->error() == QNetworkReply::NoError)
                reply->abort();
            return;
        }
        const QByteArray chunk = reply->readAll();
        if (chunk.isEmpty())
            return;
        if (sink && !sink(chunk)) {
            failure = QStringLiteral("Unable to write the downloaded data");
            reply->abort();
            return;
        }
        outcome.received += chunk.size();
        if (progress)
            progress(outcome.received);
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that has already finished emits no further signal, and the loop would then wait
    // forever.
    if (!reply->isFinished())
        loop.exec();
    idle.stop();

    const int status = statusNow();
    if (status > 0)
        m_lastStatus = status;
    // Comes before the reply's own error, because abort() leaves a cancellation error there that
    // would hide the real reason.
    if (!failure.isEmpty())
        throw HttpError(failure);
    if (isTransportError(reply->error()))
        throw HttpError(reply->errorString());
    if (status <= 0)
        throw HttpError(QStringLiteral("No response from %1").arg(url.toDisplayString()));
    // Catches a refused status that came without a body, as with HEAD, where the readyRead handler
    // had nothing to act on.
    if (refused(status))
        throw HttpError(QStringLiteral("Unexpected response status code: %1").arg(status));

    // Whatever is still buffered after the last readyRead.
    const QByteArray rest = reply->readAll();
    if (!rest.isEmpty() && sink) {
        if (!sink(rest))
            throw HttpError(QStringLiteral("Unable to write the downloaded data"));
        outcome.received += rest.size();
        if (progress)
            progress(outcome.received);
    }
    // A body shorter than announced is a cut connection, whatever the transport said.
    if (verb == "GET") {
        // HEAD is left out because it announces a size without sending a body. With no
        // Content-Length, ok stays false and the check is skipped; 600 bytes received of 1000
        // announced throws.
        bool ok = false;
        const qint64 announced =
            reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
        if (ok && announced != outcome.received)
            throw HttpError(QStringLiteral("Connection closed after %1 of %2 bytes")
                                .arg(outcome.received)
                                .arg(announced));
    }
    outcome.headers = reply->rawHeaderPairs();
    return outcome;
}

} // namespace vandrel::net
