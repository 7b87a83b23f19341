// Download and extraction speed against the system tools, in one run on the same data:
// a 150 MB file fetched over HTTPS from a local server by curl and by the program's client,
// and a 150 MB archive extracted by unzip and by unzipfile. Prints each figure and its ratio
// to the target (download >= 0.9 x curl, extraction >= 0.8 x unzip).
#include "core/files/fileops.h"
#include "core/net/httpclient.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <zip.h>

namespace {

QTextStream out(stdout);
constexpr qint64 MB = 1024 * 1024;
// Each side is timed three times and its fastest round counts, so one round slowed by other load
// does not decide the result.
constexpr int rounds = 3;

// Text that deflates about as well as the licence files: lines of names and places.
void writeSource(const QString& path, qint64 size)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    // The fixed seed gives the same text at every generation, which keeps figures comparable
    // between runs.
    QRandomGenerator rng(7);
    QByteArray block;
    // The size is tested once per block of 4096 lines, so the file may end a little above the size
    // asked for. A line has at most 3 + 7 + 4 + 12 + 1 + 13 + 2 = 42 bytes, so the excess stays
    // under 172,032 bytes.
    while (f.size() < size) {
        block.clear();
        for (int i = 0; i < 4096; ++i) {
            block += "EN|" + QByteArray::number(rng.bounded(1, 9999999)) + "|||K";
            for (int j = 0; j < 12; ++j)
                block += char('A' + rng.bounded(26));
            block += "|" + QByteArray::number(rng.generate64(), 36) + "\r\n";
        }
        f.write(block);
    }
}

// Both data files stay in dir between runs and are made only when too small. A missing file has
// size 0, so the same test covers it.
QString prepare(const QString& dir)
{
    const QString big = dir + u"/l_amat.bin";
    if (QFileInfo(big).size() < 150 * MB) {
        out << "generating the 150 MB download file...\n" << Qt::flush;
        QFile f(big);
        f.open(QIODevice::WriteOnly);
        // The block can start uninitialized because fillRange overwrites all of it: 1,048,576 / 4
        // = 262,144 words of 4 bytes.
        QByteArray block(MB, Qt::Uninitialized);
        QRandomGenerator rng(3);
        for (int i = 0; i < 150; ++i) {
            rng.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
            f.write(block);
        }
    }
    const QString archive = dir + u"/l_amat.zip";
    if (QFileInfo(archive).size() < 140 * MB) {
        out << "generating the 150 MB archive...\n" << Qt::flush;
        writeSource(dir + u"/EN.dat", 330 * MB);
        int code = 0;
        zip_t* z =
            zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        zip_source_t* src =
            zip_source_file(z, QFile::encodeName(dir + u"/EN.dat").constData(), 0, -1);
        // On success the archive takes over src, so it is not freed here.
        zip_file_add(z, "EN.dat", src, 0);
        // libzip reads the source and compresses it only in zip_close, so EN.dat must exist until
        // this call returns.
        zip_close(z);
        QFile::remove(dir + u"/EN.dat");
    }
    return archive;
}

double seconds(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

// The time covers the whole life of the process, its start included. A failed start, a run over
// ten minutes or a non-zero exit code ends the benchmark.
double runTool(const QString& program, const QStringList& args)
{
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        qFatal("%s failed: %s", qPrintable(program), p.readAllStandardError().constData());
    return seconds(t);
}

void report(const char* what, double theirs, double ours, double target, qint64 bytes)
{
    // Both sides handle the same bytes, so the ratio of speeds is the inverse ratio of times. With
    // 2.0 s for the tool and 2.5 s for ours it is 0.80; against a target of 0.9 that prints 0.89
    // and FAIL.
    const double ratio = theirs / ours; // speed ratio
    out << what << ": tool " << QString::number(double(bytes) / MB / theirs, 'f', 1)
        << " MB/s, ours " << QString::number(double(bytes) / MB / ours, 'f', 1)
        << " MB/s, ours/tool " << QString::number(ratio, 'f', 3) << " (target >= " << target
        << ", ratio to target " << QString::number(ratio / target, 'f', 2) << ") "
        << (ratio >= target ? "PASS" : "FAIL") << '\n'
        << Qt::flush;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString dataDir = QStringLiteral("/tmp/vandrel-bench-data/download");
    QDir().mkpath(dataDir);
    const QString archive = prepare(dataDir);
    QTemporaryDir work;

    // The server runs in its own process, as a real one would.
    QDir().mkpath(work.filePath(QStringLiteral("ca")));
    QProcess server;
    // The second argument maps a URL path to the data folder, so the path in url below leads to
    // l_amat.bin there.
    server.start(
        QStringLiteral(VANDREL_HTTPS_SERVER),
        {work.filePath(QStringLiteral("ca")), u"/download/pub/uls/complete/="_qs + dataDir});
    if (!server.waitForReadyRead(60000))
        qFatal("the test server did not start: %s", server.readAllStandardError().constData());
    // Output may arrive in pieces, so wait for a complete line before reading. The first line is
    // the base address, the second the certificate path that both clients are given.
    while (!server.canReadLine())
        server.waitForReadyRead(1000);
    const QString base = QString::fromUtf8(server.readLine()).trimmed();
    server.waitForReadyRead(1000);
    const QString ca = QString::fromUtf8(server.readLine()).trimmed();
    const QString url = base + u"/download/pub/uls/complete/l_amat.bin";
    const qint64 size = QFileInfo(dataDir + u"/l_amat.bin").size();

    // The start values lie far above any real time, so the first round replaces them.
    double bestCurl = 1e9, bestOurs = 1e9;
    const QString target = work.filePath(QStringLiteral("l_amat.bin"));
    for (int i = 0; i < rounds; ++i) {
        bestCurl = std::min(bestCurl, runTool(QStringLiteral("curl"),
                                              {QStringLiteral("-sS"), QStringLiteral("--cacert"),
                                               ca, QStringLiteral("-o"), target, url}));
        if (QFileInfo(target).size() != size)
            qFatal("curl fetched %lld bytes", QFileInfo(target).size());
        vandrel::net::HttpClient client({QSslCertificate::fromPath(ca), 10000, 10000});
        qint64 calls = 0;
        QElapsedTimer t;
        t.start();
        auto* request = client.get(QUrl(url), target, {200});
        QObject::connect(request, &vandrel::net::HttpRequest::progress, request,
                         [&calls](qint64) { ++calls; });
        // The request's end quits the loop, after success and failure alike, so the outcome has to
        // be checked after exec returns.
        QObject::connect(request, &vandrel::net::HttpRequest::finished, &app,
                         &QCoreApplication::quit);
        // The application's own event loop, run until the request ends.
        QCoreApplication::exec();
        bestOurs = std::min(bestOurs, seconds(t));
        if (!request->outcome().ok())
            qFatal("the client failed: %s", qPrintable(request->outcome().error));
        if (QFileInfo(target).size() != size)
            qFatal("the client fetched %lld bytes", QFileInfo(target).size());
        if (i == 0)
            out << "progress callbacks per download: " << calls << '\n';
    }
    report("download of 150 MB over HTTPS", bestCurl, bestOurs, 0.9, size);
    // The server is gone before the extraction is timed, so it takes no processor time from it.
    server.kill();
    server.waitForFinished();

    double bestUnzip = 1e9, bestOwn = 1e9;
    const QString dest = work.filePath(QStringLiteral("x"));
    QDir().mkpath(dest);
    qint64 expanded = 0;
    for (int i = 0; i < rounds; ++i) {
        bestUnzip = std::min(
            bestUnzip, runTool(QStringLiteral("unzip"), {QStringLiteral("-o"), QStringLiteral("-q"),
                                                         archive, QStringLiteral("-d"), dest}));
        // Our extraction must also start without an existing EN.dat, as unzip does in each round.
        QFile::remove(dest + u"/EN.dat");
        QElapsedTimer t;
        t.start();
        vandrel::unzipfile(dest, archive, false);
        bestOwn = std::min(bestOwn, seconds(t));
        // The size has to be read before the file is removed for the next round.
        expanded = QFileInfo(dest + u"/EN.dat").size();
        QFile::remove(dest + u"/EN.dat");
    }
    out << "archive " << QFileInfo(archive).size() / MB << " MB, expands to " << expanded / MB
        << " MB\n";
    // The speeds here count compressed bytes, the size of the archive, not the expanded text.
    report("extraction of the archive", bestUnzip, bestOwn, 0.8, QFileInfo(archive).size());
    return 0;
}
