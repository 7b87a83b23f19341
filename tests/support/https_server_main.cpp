// Serves folders over HTTPS on 127.0.0.1 with a throw-away certificate authority, for trying
// the download by hand and for the download benchmark.
//
//   vandrel_https_server CERTDIR PREFIX=DIR... [--throttle BYTES_PER_SECOND] [--port N]
//
// Makes the authority in CERTDIR unless ca.pem is there, prints the base address and the
// authority's file, and serves until stopped.
#include "httpsserver.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (args.isEmpty()) {
        err << "usage: vandrel_https_server CERTDIR PREFIX=DIR... [--throttle B/s] [--port N]\n";
        return 2;
    }
    const QString certDir = args.takeFirst();
    vandrel::test::TestCertificates certs;
    if (QFile::exists(certDir + u"/ca.pem")) {
        certs = {certDir + u"/ca.pem", certDir + u"/server.pem", certDir + u"/server.key"};
    } else if (const QString e = vandrel::test::makeTestCertificates(certDir, certs);
               !e.isEmpty()) {
        err << e << '\n';
        return 1;
    }
    vandrel::test::HttpsServer server;
    quint16 port = 0;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == u"--throttle" && i + 1 < args.size())
            server.setThrottle(args[++i].toLongLong());
        else if (args[i] == u"--port" && i + 1 < args.size())
            port = quint16(args[++i].toUInt());
        else if (const qsizetype eq = args[i].indexOf(u'='); eq > 0)
            server.serveDirectory(args[i].left(eq), args[i].mid(eq + 1));
    }
    QString error;
    if (!server.start(certs, &error, port)) {
        err << error << '\n';
        return 1;
    }
    out << server.baseUrl().toString() << '\n' << certs.caFile << '\n';
    out.flush();
    return app.exec();
}
