#pragma once

// A small HTTPS server on 127.0.0.1 for download tests and benchmarks, with a certificate
// authority made by openssl at run time. It runs in its own thread, so it is served whatever
// the test's thread is doing.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>

class QThread;

namespace vandrel::test {

// A throw-away certificate authority and a server certificate it signed, valid for
// 127.0.0.1 and localhost, as PEM files in one folder.
struct TestCertificates
{
    QString caFile;
    QString certFile;
    QString keyFile;
    QList<QSslCertificate> authority() const;
};

// Runs openssl in `dir`; returns empty text on success, else what went wrong.
QString makeTestCertificates(const QString& dir, TestCertificates& out);

// Signs one more server certificate with the authority makeTestCertificates made in `dir`:
// NAME.pem and NAME.key there, for the subject's common name and the subjectAltName entries
// ("DNS:pg.vandrel.test,IP:127.0.0.1"). Returns empty text on success, else what went wrong.
QString issueServerCertificate(const QString& dir, const QString& name, const QString& commonName,
                               const QString& altNames);

// What the server does for one path besides serving files.
struct Route
{
    enum Kind
    {
        Body,
        Redirect,
        NoLength,
        CutAfter,   // sends cutAfter bytes of the body, then closes the connection
        Stall,      // never answers
        StallAfter, // sends cutAfter bytes of the body, then goes silent with the connection open
        Status
    };
    Kind kind = Body;
    QByteArray body;  // Body, NoLength, CutAfter, StallAfter: what is (or would be) sent
    QString location; // Redirect: the Location header
    qint64 cutAfter = 0;
    int status = 200;
};

class HttpsServer
{
public:
    HttpsServer();
    ~HttpsServer();
    HttpsServer(const HttpsServer&) = delete;
    HttpsServer& operator=(const HttpsServer&) = delete;

    // Listens on 127.0.0.1 (any free port when port is 0); false with a reason on failure.
    bool start(const TestCertificates& certs, QString* error, quint16 port = 0);
    quint16 port() const { return m_port; }
    QUrl baseUrl() const;

    // Files of `dir` are served below the URL path `prefix` ("/download/pub/uls/daily/").
    void serveDirectory(const QString& prefix, const QString& dir);
    void setRoute(const QString& path, const Route& route);
    // Limits the body rate of every response (0: no limit).
    void setThrottle(qint64 bytesPerSecond);

    // Requests seen so far, "HEAD /path" and "GET /path", in order of arrival.
    QStringList requests() const;

    struct Config
    {
        mutable QMutex mutex;
        QHash<QString, QString> directories;
        QHash<QString, Route> routes;
        qint64 throttle = 0;
        QStringList requests;
    };

private:
    std::shared_ptr<Config> m_config;
    std::unique_ptr<QThread> m_thread;
    quint16 m_port = 0;
};

} // namespace vandrel::test
