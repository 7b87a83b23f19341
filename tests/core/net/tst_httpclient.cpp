/*
 * Runs real downloads against local HTTPS servers and checks the result, the log lines, the
 * progress, the requests the server saw and the file left on disk. A download first asks for the
 * size with HEAD, pauses, and then transfers with GET; the tests stop or break it at different
 * points along that path. initTestCase() must succeed first, since it makes the certificates,
 * starts the two shared servers and fills the content that later tests compare with. Tests that
 * need a slow server start their own. The size formatting and the Content-Length parsing are
 * checked without any network.
 */
#include "core/net/download.h"
#include "httpsserver.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <optional>
#include <sys/resource.h>

using namespace vandrel;
using namespace vandrel::net;
using vandrel::test::Route;

namespace {

// Keeps what the download reports, in order, so that a test can check it after the end. It must
// outlive the Download that reports to it, which is why the tests create it first.
class RecordingView : public DownloadView
{
public:
    void determiningSize() override { ++sizeRequests; }
    void received(qint64 bytes, qint64 total) override { progress.append({bytes, total}); }
    void logLine(const QString& line) override { log << line; }

    int sizeRequests = 0;
    QList<QPair<qint64, qint64>> progress;
    QStringList log;
};

// Runs one download to its end; empty when it did not end in time or ended more than once.
std::optional<Download::Result> fetch(const DownloadItem& item, const HttpOptions& options,
                                      DownloadView& view)
{
    // The spy is connected before start(), and wait() counts only signals that arrive while it
    // runs. A download that ended inside start() would therefore come back as empty. The 30
    // seconds lie well above the timeouts the tests set, so the download's own timeout ends it
    // first.
    Download download(item, options, view);
    QSignalSpy ended(&download, &Download::finished);
    download.start();
    if (!ended.wait(30000) || ended.size() != 1)
        return std::nullopt;
    return ended.at(0).at(0).value<Download::Result>();
}

const QByteArray earlierFile("left by an earlier run");

// A file of the name a download writes, as an earlier run left it.
bool plantEarlierFile(const QString& path)
{
    QFile old(path);
    return old.open(QIODevice::WriteOnly) && old.write(earlierFile) == earlierFile.size();
}

// A missing file gives a marker text, so that a comparison cannot mistake it for an empty one.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Gives repeatable bytes in which lost or shifted blocks show up. Steps of 7 pass through all 26
// letters, and every 251 bytes the sequence moves on by one more: byte 250 is 'i', and byte 251 is
// 'q' where the plain step would give 'p'.
QByteArray pattern(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char('a' + (i * 7 + i / 251) % 26);
    return bytes;
}

} // namespace

class TestHttpClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void formatsizeTable_data();
    void formatsizeTable();
    void contentLengthHeaders_data();
    void contentLengthHeaders();
    void downloadOutcomes_data();
    void downloadOutcomes();
    void failureBeforeTransferLeavesFile_data();
    void failureBeforeTransferLeavesFile();
    void silentServerTimesOut_data();
    void silentServerTimesOut();
    void fullDiskEndsTransfer();
    void stoppedDownload_data();
    void stoppedDownload();
    void throttledTransferReportsOften();

private:
    QTemporaryDir m_dir;
    test::TestCertificates m_certs;
    test::TestCertificates m_otherCerts;
    test::HttpsServer m_server;
    test::HttpsServer m_otherServer; // its certificate comes from an authority we do not trust
    QByteArray m_content;

    // Names only the first authority, so m_otherServer's certificate does not pass. Each call
    // returns a fresh copy, which silentServerTimesOut() can change without touching other tests.
    HttpOptions trusting() const { return {m_certs.authority(), 10000, 10000}; }
};

// A failed check here makes QtTest skip all the tests that follow, so none of them runs against a
// server that did not start.
void TestHttpClient::initTestCase()
{
    QDir(m_dir.path()).mkdir(u"ca1"_qs);
    QDir(m_dir.path()).mkdir(u"ca2"_qs);
    QDir(m_dir.path()).mkdir(u"files"_qs);
    // Each set of certificates goes into its own directory, and each must exist before the server
    // using it is started.
    QString error = test::makeTestCertificates(m_dir.filePath(u"ca1"_qs), m_certs);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    error = test::makeTestCertificates(m_dir.filePath(u"ca2"_qs), m_otherCerts);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY2(m_server.start(m_certs, &error), qPrintable(error));
    QVERIFY2(m_otherServer.start(m_otherCerts, &error), qPrintable(error));

    // The 17 extra bytes make the size 307217, not a whole number of kilobytes, so the last piece
    // of a transfer is an odd one.
    m_content = pattern(300 * 1024 + 17);
    QFile f(m_dir.filePath(u"files/l_am_mon.zip"_qs));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(m_content);
    f.close();
    m_server.serveDirectory(u"/download/pub/uls/daily/"_qs, m_dir.filePath(u"files"_qs));
    // Both servers offer the same file under the same path, so a difference in outcome can only
    // come from the certificate.
    m_otherServer.serveDirectory(u"/download/pub/uls/daily/"_qs, m_dir.filePath(u"files"_qs));
    m_server.setRoute(u"/nolength"_qs, {Route::NoLength, m_content, {}, 0, 200});
    // Breaks off after 100000 of the 307217 bytes, so the client has already received data when
    // the connection ends.
    m_server.setRoute(u"/cut"_qs, {Route::CutAfter, m_content, {}, 100000, 200});
    m_server.setRoute(u"/moved"_qs,
                      {Route::Redirect, {}, u"/download/pub/uls/daily/l_am_mon.zip"_qs, 0, 200});
    m_server.setRoute(u"/tohttp"_qs,
                      {Route::Redirect, {}, u"http://127.0.0.1:9/l_am_mon.zip"_qs, 0, 200});
    m_server.setRoute(u"/broken"_qs, {Route::Status, {}, {}, 0, 500});
    m_server.setRoute(u"/stall"_qs, {Route::Stall, {}, {}, 0, 200});
    m_server.setRoute(u"/stallafter"_qs, {Route::StallAfter, m_content, {}, 100000, 200});
}

void TestHttpClient::formatsizeTable_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    const qint64 k = 1024;
    QTest::newRow("zero") << qint64(0) << u"0 B"_qs;
    QTest::newRow("below a kilobyte") << qint64(1023) << u"1023 B"_qs;
    QTest::newRow("one kilobyte") << k << u"1 KB"_qs;
    QTest::newRow("one and a half") << qint64(1536) << u"1.5 KB"_qs;
    QTest::newRow("rounded to two decimals") << qint64(1234567) << u"1.18 MB"_qs;
    // The unit is chosen before rounding: 1048575 bytes are still below a megabyte, and 1023.999
    // KB then rounds to 1024.
    QTest::newRow("rounds up to the next unit value") << k * k - 1 << u"1024 KB"_qs;
    QTest::newRow("one megabyte") << k * k << u"1 MB"_qs;
    // 5368709120 is 5 * 1024 * 1024 * 1024. The missing blank is particular to gigabytes; the
    // terabyte row has one again.
    QTest::newRow("gigabytes without a blank") << qint64(5368709120) << u"5GB"_qs;
    QTest::newRow("fraction of gigabytes") << k * k * k * 3 / 2 << u"1.5GB"_qs;
    QTest::newRow("terabytes") << k * k * k * k * 2 << u"2 TB"_qs;
    QTest::newRow("one petabyte is empty") << k * k * k * k * k << QString();
    QTest::newRow("larger still is empty") << std::numeric_limits<qint64>::max() << QString();
}

void TestHttpClient::formatsizeTable()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(formatsize(bytes), text);
}

void TestHttpClient::contentLengthHeaders_data()
{
    QTest::addColumn<HeaderList>("headers");
    QTest::addColumn<qint64>("size"); // -1: the value is refused
    // Without the header the size is 0, the same value the view is given in the "no size header"
    // row of downloadOutcomes_data().
    QTest::newRow("none") << HeaderList{{"Content-Type", "text/html"}} << qint64(0);
    QTest::newRow("any letter case") << HeaderList{{"CONTENT-length", "1234"}} << qint64(1234);
    QTest::newRow("last one wins")
        << HeaderList{{"Content-Length", "10"}, {"X", "y"}, {"content-length", "20"}} << qint64(20);
    // 160000000000 is far above 4294967295, so a 32-bit step anywhere in the parsing would change
    // the value.
    QTest::newRow("beyond 32 bits")
        << HeaderList{{"Content-Length", "160000000000"}} << qint64(160000000000);
    // The leading digits are not taken as 12; a value that is not wholly a number is refused with
    // HttpError.
    QTest::newRow("not a number") << HeaderList{{"Content-Length", "12ab"}} << qint64(-1);
    QTest::newRow("empty") << HeaderList{{"Content-Length", ""}} << qint64(-1);
}

void TestHttpClient::contentLengthHeaders()
{
    QFETCH(HeaderList, headers);
    QFETCH(qint64, size);
    if (size < 0)
        QVERIFY_THROWS_EXCEPTION(HttpError, contentLength(headers));
    else
        QCOMPARE(contentLength(headers), size);
}

void TestHttpClient::downloadOutcomes_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("logStarts"); // each log line starts with these
    QTest::addColumn<bool>("wholeContent");
    QTest::addColumn<qint64>("total"); // size announced to the view
    QTest::addColumn<QStringList>("requests");
    const qint64 size = 300 * 1024 + 17;
    const QString daily = u"/download/pub/uls/daily/l_am_mon.zip"_qs;
    QTest::newRow("file") << daily << true << QStringList() << true << size
                          << QStringList{u"HEAD "_qs + daily, u"GET "_qs + daily};
    // The failed HEAD does not end the download. The GET follows all the same, and the status is
    // logged only once.
    QTest::newRow("missing file") << u"/download/pub/uls/daily/l_am_tue.zip"_qs << false
                                  << QStringList{u"Status: 404"_qs,
                                                 u"Error: Unexpected response status code: 404"_qs}
                                  << false << qint64(0)
                                  << QStringList{u"HEAD /download/pub/uls/daily/l_am_tue.zip"_qs,
                                                 u"GET /download/pub/uls/daily/l_am_tue.zip"_qs};
    QTest::newRow("server error") << u"/broken"_qs << false
                                  << QStringList{u"Status: 500"_qs, u"Error: "_qs} << false
                                  << qint64(0)
                                  << QStringList{u"HEAD /broken"_qs, u"GET /broken"_qs};
    QTest::newRow("no size header") << u"/nolength"_qs << true << QStringList() << true << qint64(0)
                                    << QStringList{u"HEAD /nolength"_qs, u"GET /nolength"_qs};
    QTest::newRow("connection cut mid-body")
        << u"/cut"_qs << false << QStringList{u"Error: "_qs} << false << size
        << QStringList{u"HEAD /cut"_qs, u"GET /cut"_qs};
    // The GET starts again from the original address instead of going straight to the target the
    // HEAD found, so each request is redirected on its own.
    QTest::newRow("redirect followed") << u"/moved"_qs << true << QStringList() << true << size
                                       << QStringList{u"HEAD /moved"_qs, u"HEAD "_qs + daily,
                                                      u"GET /moved"_qs, u"GET "_qs + daily};
    // The refusal already comes with the answer to the HEAD, so no GET is sent.
    QTest::newRow("redirect to plain http refused")
        << u"/tohttp"_qs << false << QStringList{u"Error: "_qs} << false << qint64(0)
        << QStringList{u"HEAD /tohttp"_qs};
}

void TestHttpClient::downloadOutcomes()
{
    QFETCH(QString, path);
    QFETCH(bool, ok);
    QFETCH(QStringList, logStarts);
    QFETCH(bool, wholeContent);
    QFETCH(qint64, total);
    QFETCH(QStringList, requests);
    QTemporaryDir out;
    const QString local = out.filePath(u"mon_fcc.zip"_qs);
    // The server is shared and its list of requests keeps growing from row to row. The count taken
    // here lets the check below look at this download's requests alone.
    const int before = int(m_server.requests().size());

    RecordingView view;
    QElapsedTimer clock;
    clock.start();
    const auto result =
        fetch({QUrl(m_server.baseUrl().toString() + path), local}, trusting(), view);
    // An empty result means the download did not end properly, and it has to be ruled out before
    // the value is read.
    QVERIFY(result);
    QCOMPARE(*result, ok ? Download::Result::Arrived : Download::Result::Failed);
    QCOMPARE(view.log.size(), logStarts.size());
    for (qsizetype i = 0; i < logStarts.size(); ++i)
        QVERIFY2(view.log[i].startsWith(logStarts[i]), qPrintable(view.log.join(u" / ")));
    QCOMPARE(view.sizeRequests, 1);
    QCOMPARE(m_server.requests().mid(before), requests);
    if (wholeContent) {
        QCOMPARE(readAll(local), m_content);
        QVERIFY(!view.progress.isEmpty());
        // Progress is a running total, so the last report must equal the full size. The announced
        // total must be the same in every report, and 0 where the server sent no size.
        QCOMPARE(view.progress.last().first, m_content.size());
        for (const auto& [received, announced] : std::as_const(view.progress))
            QCOMPARE(announced, total);
    } else {
        // Nothing, rather than part of a file that could pass for the whole.
        QVERIFY(!QFile::exists(local));
    }
    // The transfer waited after the size request (a coarse timer may fire a little early).
    if (requests.size() > 1)
        QVERIFY2(clock.elapsed() >= pauseBeforeTransferMs * 9 / 10,
                 qPrintable(QString::number(clock.elapsed())));
}

void TestHttpClient::failureBeforeTransferLeavesFile_data()
{
    QTest::addColumn<int>("which"); // 0: nothing listening, 1: untrusted certificate
    QTest::newRow("connection refused") << 0;
    QTest::newRow("certificate from another authority") << 1;
}

// Both rows fail during the size request. Until the transfer begins, the target file must not be
// opened or removed, so an earlier run's file has to survive byte for byte.
void TestHttpClient::failureBeforeTransferLeavesFile()
{
    QFETCH(int, which);
    QUrl url;
    if (which == 0) {
        QTcpServer probe; // a port that was free a moment ago and has nobody listening
        // Listening without a port number lets the system pick a free one. Once the probe is
        // closed, a connection to that port is refused.
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        url = QUrl(QStringLiteral("https://127.0.0.1:%1/l_am_mon.zip").arg(probe.serverPort()));
        probe.close();
    } else {
        url = QUrl(m_otherServer.baseUrl().toString() + u"/download/pub/uls/daily/l_am_mon.zip");
    }
    QTemporaryDir out;
    const QString local = out.filePath(u"mon_fcc.zip"_qs);
    QVERIFY(plantEarlierFile(local));
    const int before = int(m_otherServer.requests().size());

    RecordingView view;
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(fetch({url, local}, trusting(), view), Download::Result::Failed);
    // Half of the 10000 ms in trusting(), so the failure must have come from the refusal itself
    // and not from a timeout.
    QVERIFY(clock.elapsed() < 5000);
    QCOMPARE(view.log.size(), 1);
    QVERIFY2(view.log[0].startsWith(u"Error: "), qPrintable(view.log[0]));
    if (which == 1) {
        // The wording comes from the TLS library, so either word is accepted in any letter case.
        QVERIFY2(view.log[0].contains(u"SSL", Qt::CaseInsensitive) ||
                     view.log[0].contains(u"certificate", Qt::CaseInsensitive),
                 qPrintable(view.log[0]));
        // The handshake failed: no request reached the server.
        QCOMPARE(m_otherServer.requests().size(), before);
    }
    QCOMPARE(readAll(local), earlierFile);
    QVERIFY(view.progress.isEmpty());
}

void TestHttpClient::silentServerTimesOut_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("requests");
    // The HEAD is never answered, so the download ends there. In the next row the HEAD is answered
    // and the GET falls silent after 100000 bytes.
    QTest::newRow("no answer at all") << u"/stall"_qs << QStringList{u"HEAD /stall"_qs};
    QTest::newRow("silent mid-body")
        << u"/stallafter"_qs << QStringList{u"HEAD /stallafter"_qs, u"GET /stallafter"_qs};
}

void TestHttpClient::silentServerTimesOut()
{
    QFETCH(QString, path);
    QFETCH(QStringList, requests);
    QTemporaryDir out;
    const QString local = out.filePath(u"x"_qs);
    RecordingView view;
    HttpOptions options = trusting();
    // Short enough to keep the test quick. The limit of 5000 ms below would fail if the usual
    // 10000 were used instead, and the log line must name the 700.
    options.ioTimeoutMs = 700;
    const int before = int(m_server.requests().size());
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(fetch({QUrl(m_server.baseUrl().toString() + path), local}, options, view),
             Download::Result::Failed);
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(m_server.requests().mid(before), requests);
    QCOMPARE(view.log.size(), 1);
    QVERIFY2(view.log[0].startsWith(u"Error: I/O timeout of 700 ms exceeded"),
             qPrintable(view.log[0]));
    // In the mid-body row part of the file had already arrived, and it has to be gone again after
    // the timeout.
    QVERIFY(!QFile::exists(local));
}

void TestHttpClient::fullDiskEndsTransfer()
{
    // A file size limit makes writes past it fail as on a full disk (the signal the system
    // would send instead is ignored for the while).
    QTemporaryDir out;
    const QString local = out.filePath(u"mon_fcc.zip"_qs);
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // 65536 bytes are far less than the 307217 of the file, so the failure comes in the middle of
    // the transfer. Only the soft limit is lowered; the hard one stays, so the old value can be
    // set again without special rights.
    small.rlim_cur = 64 * 1024;
    // Set before the limit takes effect, because the default action of SIGXFSZ ends the whole
    // process. With the signal ignored, the write returns an error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    RecordingView view;
    const auto result = fetch(
        {QUrl(m_server.baseUrl().toString() + u"/download/pub/uls/daily/l_am_mon.zip"), local},
        trusting(), view);
    // The limit holds for the whole process. It is lifted before the result is checked, because a
    // failing QCOMPARE returns at once and would leave the limit in place for the tests that
    // follow.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    QCOMPARE(result, Download::Result::Failed);
    QCOMPARE(view.log, QStringList{u"Error: Unable to write the downloaded data"_qs});
    QVERIFY(!QFile::exists(local));
}

void TestHttpClient::stoppedDownload_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("transferring"); // stopped once data arrives, else after a moment
    QTest::addColumn<bool>("destroy");      // the download is deleted instead of cancelled
    QTest::newRow("cancel while sizing") << u"/stall"_qs << false << false;
    QTest::newRow("cancel mid-transfer")
        << u"/download/pub/uls/daily/l_am_mon.zip"_qs << true << false;
    QTest::newRow("deleted mid-transfer")
        << u"/download/pub/uls/daily/l_am_mon.zip"_qs << true << true;
}

void TestHttpClient::stoppedDownload()
{
    QFETCH(QString, path);
    QFETCH(bool, transferring);
    QFETCH(bool, destroy);
    // Slow enough that the transfer is still going when it is stopped.
    test::HttpsServer slow;
    QString error;
    QVERIFY2(slow.start(m_certs, &error), qPrintable(error));
    slow.serveDirectory(u"/download/pub/uls/daily/"_qs, m_dir.filePath(u"files"_qs));
    slow.setRoute(u"/stall"_qs, {Route::Stall, {}, {}, 0, 200});
    // At 65536 bytes a second the 307217 bytes take more than four seconds, which leaves ample
    // time to stop the transfer.
    slow.setThrottle(64 * 1024);

    QTemporaryDir out;
    const QString local = out.filePath(u"mon_fcc.zip"_qs);
    QVERIFY(plantEarlierFile(local));

    RecordingView view;
    auto download = std::make_unique<Download>(
        DownloadItem{QUrl(slow.baseUrl().toString() + path), local}, trusting(), view);
    QSignalSpy ended(download.get(), &Download::finished);
    download->start();
    if (transferring) {
        QTRY_VERIFY_WITH_TIMEOUT(!view.progress.isEmpty(), 30000);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(slow.requests().size(), 1, 30000);
        QTest::qWait(100);
    }
    // The download must still be running here, or the stop below would prove nothing.
    QVERIFY(ended.isEmpty());
    if (destroy) {
        // Deleting the download ends it silently: finished() is not emitted, so the spy, which
        // keeps its own record, still counts 0 at the end.
        download.reset();
    } else {
        download->cancel();
        // Ended before cancel() returned, once.
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended.at(0).at(0).value<Download::Result>(), Download::Result::Cancelled);
    }
    // Being stopped is not an error, so nothing is logged.
    QVERIFY(view.log.isEmpty());
    const qsizetype requests = slow.requests().size();
    // Once data has arrived, the earlier file has been replaced and the partial one must be
    // removed. A stop during the size request leaves the earlier file as it was.
    if (transferring)
        QVERIFY(!QFile::exists(local));
    else
        QCOMPARE(readAll(local), earlierFile);
    // Nothing follows: no second ending, no transfer after a cancelled size request.
    QTest::qWait(pauseBeforeTransferMs + 300);
    QCOMPARE(ended.size(), destroy ? 0 : 1);
    QCOMPARE(slow.requests().size(), requests);
    // The last report must lie below the full size; otherwise the transfer would have been
    // complete before it was stopped.
    QVERIFY(view.progress.isEmpty() || view.progress.last().first < m_content.size());
}

void TestHttpClient::throttledTransferReportsOften()
{
    // A transfer spread over about a second reports its progress many times, each report
    // larger than the last.
    test::HttpsServer slow;
    QString error;
    QVERIFY2(slow.start(m_certs, &error), qPrintable(error));
    slow.serveDirectory(u"/d/"_qs, m_dir.filePath(u"files"_qs));
    // 307200 bytes a second against 307217 bytes of content gives the second or so named above.
    slow.setThrottle(300 * 1024);
    QTemporaryDir out;
    RecordingView view;
    QCOMPARE(fetch({QUrl(slow.baseUrl().toString() + u"/d/l_am_mon.zip"),
                    out.filePath(u"mon_fcc.zip"_qs)},
                   trusting(), view),
             Download::Result::Arrived);
    QVERIFY2(view.progress.size() >= 10, qPrintable(QString::number(view.progress.size())));
    // Strictly larger, so a report repeated without new data would fail here too.
    for (qsizetype i = 1; i < view.progress.size(); ++i)
        QVERIFY(view.progress[i].first > view.progress[i - 1].first);
    QCOMPARE(readAll(out.filePath(u"mon_fcc.zip"_qs)), m_content);
}

QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_httpclient.moc"
