/*
 * Runs a small HTTPS server on a thread of its own for tests, and makes its throw-away
 * certificates with the openssl command. The certificates come first: the authority is made, it
 * signs the server's certificate, and start() loads the result and listens on the loopback
 * address. Each accepted socket gets a Connection, which reads one request, picks a route or a
 * file, streams the answer and then deletes itself. Routes, folders, the throttle and the request
 * log lie in one Config shared by the server object and its connections, and its mutex lets a test
 * change them while the server runs.
 */
#include "httpsserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QProcess>
#include <QSemaphore>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QThread>
#include <QTimer>

namespace vandrel::test {

namespace {

// Gives an empty string on success, otherwise the command with its error output. The command runs
// inside dir, so plain file names in the arguments mean files there.
QString runOpenssl(const QString& dir, const QStringList& args)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(QStringLiteral("openssl"), args);
    // waitForFinished() is also false when the program could not be started or runs longer than 60
    // seconds, so those cases end here as well.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return u"openssl " + args.join(u' ') + u": " + p.errorString() + u" " +
               QString::fromLocal8Bit(p.readAllStandardError());
    return {};
}

constexpr qint64 chunkSize = 64 * 1024;
// Checked before a chunk is queued, so the socket's queue can pass this mark by less than one
// chunk. It keeps a large file from being read into memory at once.
constexpr qint64 maxQueued = 512 * 1024;
// 50 ticks a second: a throttle of 1,000,000 bytes per second allows 20,000 bytes in each.
constexpr int throttleTickMs = 20;

// One client connection: reads one request, sends one response, closes.
class Connection : public QObject
{
public:
    // No one else holds this object: it lives until its socket disconnects. It works by signals
    // alone: readyRead collects the request, and bytesWritten and the ticker each call pump() for
    // more of the answer.
    Connection(QSslSocket* socket, std::shared_ptr<HttpsServer::Config> config)
        : m_socket(socket), m_config(std::move(config))
    {
        connect(socket, &QSslSocket::readyRead, this, [this] { onRead(); });
        connect(socket, &QSslSocket::bytesWritten, this, [this] { pump(); });
        // Deleted later, not at once, because the socket is still in the middle of sending this
        // signal.
        connect(socket, &QSslSocket::disconnected, this, [this] {
            m_socket->deleteLater();
            deleteLater();
        });
        // The budget is set anew, not added to, so what one tick leaves unused is not saved up for
        // a burst.
        connect(&m_ticker, &QTimer::timeout, this, [this] {
            m_budget = m_throttle * throttleTickMs / 1000;
            pump();
        });
    }

private:
    void onRead()
    {
        // One request per connection: what arrives after the first header block is ignored.
        if (m_started)
            return;
        m_request += m_socket->readAll();
        // TLS may deliver the header in pieces, so they are gathered until the blank line that
        // ends it.
        const qsizetype end = m_request.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        m_started = true;
        // "GET /a.zip HTTP/1.1" gives "GET" and "/a.zip". value() gives an empty string for a part
        // that is not there, so a malformed line ends as a 404 rather than an assertion.
        const QList<QByteArray> line = m_request.left(m_request.indexOf("\r\n")).split(' ');
        const QByteArray method = line.value(0);
        const QString path = QString::fromLatin1(line.value(1));
        m_head = method == "HEAD";

        Route route;
        bool routed = false;
        QString file;
        {
            // Held only while settings are copied; file and socket work comes after it. The
            // throttle is taken here once, so a later change counts for new requests only.
            QMutexLocker lock(&m_config->mutex);
            m_config->requests << QString::fromLatin1(method) + u' ' + path;
            m_throttle = m_config->throttle;
            // An exact route goes before the folders, so a test can replace a single file of a
            // served folder.
            if (m_config->routes.contains(path)) {
                route = m_config->routes.value(path);
                routed = true;
            } else {
                for (auto it = m_config->directories.cbegin(); it != m_config->directories.cend();
                     ++it) {
                    if (path.startsWith(it.key())) {
                        const QString name = path.mid(it.key().size());
                        // Only names directly in the folder count. With "/a/" and "/a/b/" served,
                        // "/a/b/x" leaves "b/x" for the first, which is passed over, and "x" for
                        // the second, which is used.
                        if (!name.contains(u'/') && !name.isEmpty())
                            file = it.value() + u'/' + name;
                    }
                }
            }
        }
        if (routed)
            respondRoute(route);
        else if (!file.isEmpty() && QFileInfo(file).isFile())
            respondFile(file);
        else
            respondStatus(404, "Not Found");
    }

    void respondStatus(int status, const QByteArray& reason)
    {
        const QByteArray body =
            "<html><body>" + QByteArray::number(status) + " " + reason + "</body></html>\n";
        sendHeader(status, reason, body.size());
        m_body = body;
        m_remaining = body.size();
        start();
    }

    void respondFile(const QString& path)
    {
        m_file = std::make_unique<QFile>(path);
        if (!m_file->open(QIODevice::ReadOnly)) {
            // pump() reads from m_file whenever it is set, so it has to be empty for the 403 text
            // to be sent from m_body.
            m_file.reset();
            respondStatus(403, "Forbidden");
            return;
        }
        m_remaining = m_file->size();
        sendHeader(200, "OK", m_remaining);
        start();
    }

    void respondRoute(const Route& route)
    {
        switch (route.kind) {
        case Route::Body:
        case Route::CutAfter:
        case Route::StallAfter:
            // The full size is promised even when less is sent. With a body of 1000 and cutAfter
            // 400 the client is told 1000 and gets 400; then CutAfter closes the connection and
            // StallAfter leaves it open.
            sendHeader(200, "OK", route.body.size());
            m_body = route.body;
            m_remaining = route.kind == Route::Body ? route.body.size() : route.cutAfter;
            m_holdOpen = route.kind == Route::StallAfter && !m_head;
            start();
            return;
        case Route::NoLength:
            // -1 leaves out Content-Length, so only the closing of the connection tells the client
            // where the body ends.
            sendHeader(200, "OK", -1);
            m_body = route.body;
            m_remaining = route.body.size();
            start();
            return;
        case Route::Redirect:
            m_socket->write("HTTP/1.1 302 Found\r\nLocation: " + route.location.toUtf8() +
                            "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            // The socket first sends what is queued and closes after that, so the redirect still
            // arrives.
            m_socket->disconnectFromHost();
            return;
        case Route::Status:
            respondStatus(route.status, "Status");
            return;
        case Route::Stall:
            return; // never answers
        }
    }

    void sendHeader(int status, const QByteArray& reason, qint64 length)
    {
        QByteArray header = "HTTP/1.1 " + QByteArray::number(status) + " " + reason + "\r\n";
        header += "Content-Type: application/octet-stream\r\n";
        if (length >= 0)
            header += "Content-Length: " + QByteArray::number(length) + "\r\n";
        header += "Connection: close\r\n\r\n";
        m_socket->write(header);
    }

    void start()
    {
        // The header of a HEAD request keeps the real length but no body follows; with nothing
        // remaining, pump() goes straight to closing.
        if (m_head)
            m_remaining = 0;
        if (m_throttle > 0) {
            // A first budget at once, or nothing would be sent until the first tick.
            m_budget = m_throttle * throttleTickMs / 1000;
            m_ticker.start(throttleTickMs);
        }
        pump();
    }

    // Queues chunks until the body is done, the queue is full or the tick's budget is spent. It
    // keeps its place in members, so the next signal simply goes on from there.
    void pump()
    {
        while (m_remaining > 0 && m_socket->bytesToWrite() < maxQueued) {
            qint64 n = std::min(m_remaining, chunkSize);
            if (m_throttle > 0) {
                n = std::min(n, m_budget);
                if (n <= 0)
                    return;
                m_budget -= n;
            }
            QByteArray chunk;
            if (m_file) {
                chunk = m_file->read(n);
            } else {
                chunk = m_body.mid(m_offset, n);
                m_offset += n;
            }
            // The source ended before the promised length, as when a file shrinks while it is
            // served. Setting the rest to 0 lets the closing step below run.
            if (chunk.isEmpty()) {
                m_remaining = 0;
                break;
            }
            m_remaining -= chunk.size();
            m_socket->write(chunk);
        }
        // bytesWritten still calls pump() while the last data drains, so m_closing makes sure that
        // the closing is started once.
        if (m_remaining == 0 && !m_closing && !m_holdOpen) {
            m_closing = true;
            m_ticker.stop();
            m_socket->disconnectFromHost();
        }
    }

    QSslSocket* m_socket;
    // Shared ownership keeps the settings and their mutex alive for as long as a connection uses
    // them.
    std::shared_ptr<HttpsServer::Config> m_config;
    QByteArray m_request;
    bool m_started = false;
    bool m_head = false;
    bool m_closing = false;
    bool m_holdOpen = false; // the client has to give up
    std::unique_ptr<QFile> m_file;
    QByteArray m_body;
    qint64 m_offset = 0;
    qint64 m_remaining = 0;
    qint64 m_throttle = 0;
    qint64 m_budget = 0;
    QTimer m_ticker;
};

} // namespace

QList<QSslCertificate> TestCertificates::authority() const
{
    return QSslCertificate::fromPath(caFile, QSsl::Pem);
}

namespace {

// A new P-256 key, unencrypted.
QStringList ecKey()
{
    // start() reads the key as an elliptic curve key without a passphrase, so the key type and
    // "-nodes" have to stay in step with it.
    return {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
}

} // namespace

// Gives an empty string on success. On failure it returns the error text and leaves out untouched.
// The folder has to exist, as openssl runs in it.
QString makeTestCertificates(const QString& dir, TestCertificates& out)
{
    QString error = runOpenssl(
        dir, QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ecKey() +
                 QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"),
                             QStringLiteral("-out"), QStringLiteral("ca.pem"),
                             QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                             QStringLiteral("/CN=Throw-away test CA"), QStringLiteral("-addext"),
                             QStringLiteral("basicConstraints=critical,CA:TRUE"),
                             QStringLiteral("-addext"),
                             QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")});
    if (error.isEmpty())
        error = issueServerCertificate(dir, QStringLiteral("server"), QStringLiteral("localhost"),
                                       QStringLiteral("IP:127.0.0.1,DNS:localhost"));
    if (!error.isEmpty())
        return error;
    out.caFile = dir + u"/ca.pem";
    out.certFile = dir + u"/server.pem";
    out.keyFile = dir + u"/server.key";
    return {};
}

// Signs with ca.pem and ca.key from the same folder, so the authority must have been made there
// before. For the name "server" it leaves server.ext, server.key, server.csr and server.pem.
QString issueServerCertificate(const QString& dir, const QString& name, const QString& commonName,
                               const QString& altNames)
{
    const QString ext = dir + u'/' + name + u".ext";
    {
        // The inner block closes the file, so its text is on disk before openssl reads it.
        QFile f(ext);
        if (!f.open(QIODevice::WriteOnly))
            return ext + u": " + f.errorString();
        f.write("basicConstraints=CA:FALSE\n"
                "keyUsage=critical,digitalSignature,keyEncipherment\n"
                "extendedKeyUsage=serverAuth\n"
                "subjectAltName=" +
                altNames.toUtf8() + '\n');
    }
    QString error = runOpenssl(dir, QStringList{QStringLiteral("req")} + ecKey() +
                                        QStringList{QStringLiteral("-keyout"), name + u".key",
                                                    QStringLiteral("-out"), name + u".csr",
                                                    QStringLiteral("-subj"), u"/CN=" + commonName});
    if (error.isEmpty())
        error = runOpenssl(dir, {QStringLiteral("x509"), QStringLiteral("-req"),
                                 QStringLiteral("-in"), name + u".csr", QStringLiteral("-CA"),
                                 QStringLiteral("ca.pem"), QStringLiteral("-CAkey"),
                                 QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"),
                                 QStringLiteral("-out"), name + u".pem", QStringLiteral("-days"),
                                 QStringLiteral("2"), QStringLiteral("-extfile"), ext});
    return error;
}

HttpsServer::HttpsServer() : m_config(std::make_shared<Config>()) {}

// Waiting for the thread matters: the accept handler uses this object, so it must not run on after
// the members are gone. Without a start() there is no thread to stop.
HttpsServer::~HttpsServer()
{
    if (m_thread) {
        m_thread->quit();
        m_thread->wait();
    }
}

// Returns once the server listens or has failed; on failure the reason goes to error, which must
// not be null. Port 0 lets the system pick a free one.
bool HttpsServer::start(const TestCertificates& certs, QString* error, quint16 port)
{
    QFile keyFile(certs.keyFile);
    if (!keyFile.open(QIODevice::ReadOnly)) {
        *error = certs.keyFile + u": " + keyFile.errorString();
        return false;
    }
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificateChain(QSslCertificate::fromPath(certs.certFile, QSsl::Pem));
    tls.setPrivateKey(QSslKey(&keyFile, QSsl::Ec));
    tls.setPeerVerifyMode(QSslSocket::VerifyNone); // clients are not asked for certificates

    m_thread = std::make_unique<QThread>();
    m_thread->start();
    QSemaphore ready;
    bool ok = false;
    QString reason;
    auto* server = new QSslServer;
    // Moved before the call below is made, so that call is queued to the new thread, and the
    // listening and the accepted sockets belong there.
    server->moveToThread(m_thread.get());
    QObject::connect(m_thread.get(), &QThread::finished, server, &QObject::deleteLater);
    QMetaObject::invokeMethod(server, [&, server] {
        server->setSslConfiguration(tls);
        server->setHandshakeTimeout(10000);
        QObject::connect(server, &QSslServer::pendingConnectionAvailable, server, [server, this] {
            // One signal may stand for several waiting connections, so all of them are taken.
            while (auto* socket = qobject_cast<QSslSocket*>(server->nextPendingConnection()))
                new Connection(socket, m_config);
        });
        ok = server->listen(QHostAddress::LocalHost, port);
        reason = server->errorString();
        // Stored before the semaphore is released, so baseUrl() has the real port as soon as
        // start() returns.
        m_port = server->serverPort();
        ready.release();
    });
    // The queued call works on this function's local variables by reference, so the function must
    // not return before the call has released the semaphore.
    ready.acquire();
    if (!ok)
        *error = reason;
    return ok;
}

QUrl HttpsServer::baseUrl() const
{
    // The address is one of the names in the certificate that makeTestCertificates() issues, so a
    // client's check of the host name succeeds.
    return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(m_port));
}

void HttpsServer::serveDirectory(const QString& prefix, const QString& dir)
{
    QMutexLocker lock(&m_config->mutex);
    // Made absolute now, so a later change of the working directory does not move the served
    // folder.
    m_config->directories.insert(prefix, QDir(dir).absolutePath());
}

void HttpsServer::setRoute(const QString& path, const Route& route)
{
    QMutexLocker lock(&m_config->mutex);
    m_config->routes.insert(path, route);
}

void HttpsServer::setThrottle(qint64 bytesPerSecond)
{
    QMutexLocker lock(&m_config->mutex);
    // A rate of 0 means no limit, since the ticker and the budget are used only above 0.
    m_config->throttle = bytesPerSecond;
}

QStringList HttpsServer::requests() const
{
    QMutexLocker lock(&m_config->mutex);
    // A copy made under the lock, with entries such as "GET /a.zip" in the order the requests were
    // read.
    return m_config->requests;
}

} // namespace vandrel::test
