// The download window on its own: the queue, the bars and labels, the log, a second showing,
// and stopping a run.
#include "downloadfixture.h"
#include "gui/licence/downloaddialog.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using namespace vandrel;
using namespace vandrel::gui;

// Each test makes its own DownloadDialog, while the daily server and the output folder live as
// long as the test object. Requests therefore pile up in m_daily from test to test, and files in
// m_out stay until the end.
class TestDownloadDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before the other slots and skips them if it fails, so they can rely on
    // m_daily being started. A slot ending in _data fills the rows for the test of the same name.
    void initTestCase();
    void fetchesQueueAndLogsFailures();
    void secondShowingFetchesOnlyNewPairs();
    void progressMovesDuringLargeFile();
    void everyFileFailed();
    void bytesShownAreBytesReceived_data();
    void bytesShownAreBytesReceived();
    void stoppedRun_data();
    void stoppedRun();
    void dropMidFileReachesLog();

private:
    test::DailyServer m_daily;
    // Shared by the tests, so each uses its own file names here; a leftover could otherwise pass
    // for a fresh download or spoil a check that a file is absent.
    QTemporaryDir m_out;

    QUrl daily(const QString& day) const
    {
        // The path must match the prefix and the l_am_<day>.zip names that DailyServer::start sets
        // up.
        return QUrl(m_daily.server.baseUrl().toString() + u"/download/pub/uls/daily/l_am_" + day +
                    u".zip");
    }
};

void TestDownloadDialog::initTestCase()
{
    // Wednesday is left out so that one queued file gets a 404 while its neighbours exist.
    const QString error = m_daily.start({QStringLiteral("wed")});
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestDownloadDialog::fetchesQueueAndLogsFailures()
{
    DownloadDialog w;
    w.setSource(m_daily.server.baseUrl(), {m_daily.certs.authority(), 10000, 10000});
    QCOMPARE(w.windowTitle(), QStringLiteral("File Downloads"));
    QCOMPARE(w.lblBytes->text(), QStringLiteral("0B of 0B"));
    const QString mon = m_out.filePath(QStringLiteral("mon_fcc.zip"));
    const QString wed = m_out.filePath(QStringLiteral("wed_fcc.zip"));
    const QString thu = m_out.filePath(QStringLiteral("thu_fcc.zip"));
    w.queuedownload(daily(QStringLiteral("mon")), mon);
    // The failing file sits between two good ones, so the arrival of thu shows that a failure does
    // not end the queue.
    w.queuedownload(daily(QStringLiteral("wed")), wed);
    w.queuedownload(daily(QStringLiteral("thu")), thu);
    QCOMPARE(w.queueLength(), 3);

    // After a failure the window waits, its log readable, until the user closes it.
    QCOMPARE(w.closebtn->text(), QStringLiteral("Close"));
    QVERIFY(!w.closebtn->isEnabled());
    bool waited = false;
    QTimer poll;
    // exec() blocks in its own event loop, and after a failure the window does not close by
    // itself. This timer has to be running beforehand to press Close, or exec() would not return.
    QObject::connect(&poll, &QTimer::timeout, &w, [&] {
        if (!w.closebtn->isEnabled())
            return;
        // Stopped before the wait below, because qWait handles events and a further tick would
        // enter this handler again.
        poll.stop();
        // Leaves time for a window that wrongly closes itself to do so before its visibility is
        // recorded.
        QTest::qWait(200);
        waited = w.isVisible();
        w.closebtn->click();
    });
    poll.start(20);
    QCOMPARE(w.exec(), int(QDialog::Rejected));
    QVERIFY(waited);
    QVERIFY(!w.allArrived());
    QVERIFY(!w.isVisible());
    QCOMPARE(w.queueLength(), 0);
    const QStringList log = w.slog->toPlainText().split(u'\n');
    QCOMPARE(log.size(), 2);
    QCOMPARE(log[0], QStringLiteral("Status: 404"));
    QVERIFY2(log[1].startsWith(u"Error: "), qPrintable(log[1]));
    // It says that the download failed, how many files failed, and the bar counts those that
    // arrived.
    QCOMPARE(w.lblTop->text(), QStringLiteral("Download failed"));
    QCOMPARE(w.lblDownloads->text(), QStringLiteral("1 of 3 files failed"));
    QCOMPARE(w.pbDownloads->maximum(), 3);
    QCOMPARE(w.pbDownloads->value(), 2);
    QCOMPARE(w.pbBytes->value(), 100);
    // The expected text comes from the file itself, since the archives may be real ones or small
    // generated ones. The byte label describes the last file of the queue, here thu.
    const QString thuSize = DownloadDialog::formatsize(QFileInfo(thu).size());
    QCOMPARE(w.lblBytes->text(), thuSize + u" of " + thuSize);
    QCOMPARE(test::fileBytes(mon),
             test::fileBytes(m_daily.dir.filePath(QStringLiteral("daily/l_am_mon.zip"))));
    QCOMPARE(test::fileBytes(thu),
             test::fileBytes(m_daily.dir.filePath(QStringLiteral("daily/l_am_thu.zip"))));
    QVERIFY(!QFile::exists(wed)); // a failed transfer leaves nothing behind
}

void TestDownloadDialog::secondShowingFetchesOnlyNewPairs()
{
    DownloadDialog w;
    w.setSource(m_daily.server.baseUrl(), {m_daily.certs.authority(), 10000, 10000});
    w.queuedownload(daily(QStringLiteral("fri")), m_out.filePath(QStringLiteral("fri_fcc.zip")));
    QList<bool> ends;
    QObject::connect(&w, &DownloadDialog::runEnded, &w, [&](bool all) {
        // Each run adds two entries, the signal's argument and the visibility, so one complete run
        // gives {true, true}.
        ends << all << w.isVisible(); // told while the window is still there
    });
    QCOMPARE(w.exec(), int(QDialog::Accepted)); // every file arrived: it closes itself
    QVERIFY(w.allArrived());
    QCOMPARE(ends, (QList<bool>{true, true}));
    // The server still lists the requests of earlier tests and of the first showing. Cutting the
    // list at this length leaves those of the second showing, where a repeated fri would appear as
    // an extra entry.
    const qsizetype before = m_daily.gets().size();
    w.queuedownload(daily(QStringLiteral("sat")), m_out.filePath(QStringLiteral("sat_fcc.zip")));
    QCOMPARE(w.exec(), int(QDialog::Accepted));
    QCOMPARE(m_daily.gets().mid(before),
             QStringList{QStringLiteral("/download/pub/uls/daily/l_am_sat.zip")});
    // The count starts anew with each run: 1 of 1, not 2 of 2.
    QCOMPARE(w.lblDownloads->text(), QStringLiteral("1 of 1"));
    QCOMPARE(w.slog->toPlainText(), QString());
}

void TestDownloadDialog::progressMovesDuringLargeFile()
{
    // Two megabytes at half a megabyte a second: the window is watched while it works.
    test::HttpsServer slow;
    QString error;
    QVERIFY2(slow.start(m_daily.certs, &error), qPrintable(error));
    QByteArray big(2 * 1024 * 1024, Qt::Uninitialized);
    // The i / 977 term breaks the 256-byte repetition of i * 31, so swapped or repeated blocks
    // show up in the final comparison. At i = 977 the sum is 30287 + 1, which is stored as 80
    // instead of 79.
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char(i * 31 + i / 977);
    slow.setRoute(QStringLiteral("/download/pub/uls/complete/l_amat.zip"),
                  {test::Route::Body, big, {}, 0, 200});
    slow.setThrottle(512 * 1024);

    DownloadDialog w;
    w.setSource(slow.baseUrl(), {m_daily.certs.authority(), 10000, 10000});
    const QString local = m_out.filePath(QStringLiteral("l_amat.zip"));
    w.queuedownload(QUrl(slow.baseUrl().toString() + u"/download/pub/uls/complete/l_amat.zip"),
                    local);
    QStringList texts;
    QList<int> values;
    QTimer watch;
    // Runs inside exec()'s event loop. A text is noted when it differs from the last one, so texts
    // holds changes of the label, while values gets the bar's position at each tick.
    QObject::connect(&watch, &QTimer::timeout, &w, [&] {
        if (texts.isEmpty() || texts.last() != w.lblBytes->text())
            texts << w.lblBytes->text();
        values << w.pbBytes->value();
    });
    watch.start(25);
    w.exec();
    watch.stop();

    QVERIFY2(texts.contains(QStringLiteral("Determining size...")), qPrintable(texts.join(u'|')));
    // Keeps the labels between the first bytes and the finished file. The transfer takes about
    // four seconds, so eight of them mean the label changed roughly every half second or faster.
    QStringList partial;
    for (const QString& t : std::as_const(texts))
        if (t.endsWith(u" of 2 MB") && t != u"2 MB of 2 MB")
            partial << t;
    QVERIFY2(partial.size() >= 8, qPrintable(texts.join(u'|')));
    // The bar may stand still between two ticks but must not move back.
    for (qsizetype i = 1; i < values.size(); ++i)
        QVERIFY(values[i] >= values[i - 1]);
    QCOMPARE(w.pbBytes->value(), 100);
    QCOMPARE(w.lblBytes->text(), QStringLiteral("2 MB of 2 MB"));
    QCOMPARE(test::fileBytes(local), big);
}

void TestDownloadDialog::everyFileFailed()
{
    // Nothing listens there: each size request fails at once.
    DownloadDialog w;
    w.setSource(QUrl(u"https://127.0.0.1:1"_qs), {m_daily.certs.authority(), 2000, 2000});
    for (const QString& day : test::kDays)
        w.queuedownload(QUrl(u"https://127.0.0.1:1/download/pub/uls/daily/l_am_" + day + u".zip"),
                        m_out.filePath(day + u"_dead.zip"));
    // The spy must be there before show() starts the run, or an early end could be missed. show()
    // is used instead of exec() because the window stays open after failures.
    QSignalSpy ended(&w, &DownloadDialog::runEnded);
    w.show();
    QVERIFY(ended.wait(30000));
    QCOMPARE(ended.at(0).at(0).toBool(), false);
    QCOMPARE(w.lblTop->text(), u"Download failed"_qs);
    QCOMPARE(w.lblDownloads->text(), u"6 of 6 files failed"_qs);
    QCOMPARE(w.pbDownloads->value(), 0);
    // No byte counts follow, as no size was ever learned; a transfer that breaks off halfway reads
    // "Failed after ..." instead.
    QCOMPARE(w.lblBytes->text(), u"Failed"_qs);
    QCOMPARE(w.slog->toPlainText().count(u"Error: "_qs), 6);
    QVERIFY(w.isVisible());
    w.closebtn->click();
}

void TestDownloadDialog::bytesShownAreBytesReceived_data()
{
    QTest::addColumn<int>("route");
    QTest::newRow("connection reset at 10 MB") << int(test::Route::CutAfter);
    QTest::newRow("server silent after 10 MB") << int(test::Route::StallAfter);
}

void TestDownloadDialog::bytesShownAreBytesReceived()
{
    // Over loopback 10 MB arrive faster than the display refreshes: what it shows must still
    // catch up with what came, whether the connection breaks off or nothing more comes.
    QFETCH(int, route);
    test::HttpsServer server;
    QString error;
    QVERIFY2(server.start(m_daily.certs, &error), qPrintable(error));
    const qint64 mb = 1024 * 1024;
    // The route announces 20 MB and delivers 10 MB of them, hence the 50 percent expected on the
    // bar below.
    server.setRoute(u"/big.zip"_qs,
                    {test::Route::Kind(route), QByteArray(20 * mb, 'x'), {}, 10 * mb, 200});
    DownloadDialog w;
    w.setSource(server.baseUrl(), {m_daily.certs.authority(), 10000, 20000});
    const QString local = m_out.filePath(u"big.zip"_qs);
    w.queuedownload(QUrl(server.baseUrl().toString() + u"/big.zip"), local);
    QSignalSpy ended(&w, &DownloadDialog::runEnded);
    w.show();
    // A silent server does not end the run here, so the label is awaited, the run is checked to be
    // still going, and Cancel ends it.
    if (route == int(test::Route::StallAfter)) {
        QTRY_COMPARE_WITH_TIMEOUT(w.lblBytes->text(), u"10 MB of 20 MB"_qs, 10000);
        QCOMPARE(w.pbBytes->value(), 50);
        QCOMPARE(ended.size(), 0);
        w.cancelbtn->click();
        // Read straight after the click with no events handled between, so cancelling must update
        // the label before click() returns.
        QCOMPARE(w.lblBytes->text(), u"Cancelled after 10 MB of 20 MB"_qs);
    } else {
        QVERIFY(ended.wait(30000));
        QCOMPARE(w.lblBytes->text(), u"Failed after 10 MB of 20 MB"_qs);
        QCOMPARE(w.pbBytes->value(), 50);
        QCOMPARE(w.lblDownloads->text(), u"1 of 1 files failed"_qs);
    }
    QVERIFY(!QFile::exists(local));
    w.closebtn->click();
}

void TestDownloadDialog::stoppedRun_data()
{
    // stoppedRun compares this text with "cancel" and "escape"; any other value takes the branch
    // that closes the window.
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("midFile"); // stopped once data arrives, else before any request
    QTest::newRow("Cancel mid-file") << u"cancel"_qs << true;
    QTest::newRow("Escape mid-file") << u"escape"_qs << true;
    QTest::newRow("window closed mid-file") << u"close"_qs << true;
    QTest::newRow("Cancel before the first request") << u"cancel"_qs << false;
}

void TestDownloadDialog::stoppedRun()
{
    QFETCH(QString, how);
    QFETCH(bool, midFile);
    // A large first file, slow enough to be stopped halfway, and a second one after it.
    test::HttpsServer slow;
    QString error;
    QVERIFY2(slow.start(m_daily.certs, &error), qPrintable(error));
    const QByteArray big(2 * 1024 * 1024, 'x');
    slow.setRoute(u"/big.zip"_qs, {test::Route::Body, big, {}, 0, 200});
    slow.setRoute(u"/small.zip"_qs, {test::Route::Body, "small", {}, 0, 200});
    // At this rate the 2 MB file takes about eight seconds, which leaves ample time to stop it
    // midway.
    slow.setThrottle(256 * 1024);
    QTemporaryDir out;
    const QString first = out.filePath(u"first.zip"_qs);
    const QString second = out.filePath(u"second.zip"_qs);

    DownloadDialog w;
    w.setSource(slow.baseUrl(), {m_daily.certs.authority(), 10000, 10000});
    w.queuedownload(QUrl(slow.baseUrl().toString() + u"/big.zip"), first);
    w.queuedownload(QUrl(slow.baseUrl().toString() + u"/small.zip"), second);
    QSignalSpy ended(&w, &DownloadDialog::runEnded);
    QCOMPARE(w.cancelbtn->text(), u"Cancel"_qs);
    QVERIFY(!w.cancelbtn->isEnabled());
    w.show();
    QVERIFY(w.cancelbtn->isEnabled());
    if (midFile) {
        // The label takes this form once the size is known. The partial file already stands under
        // its final name, so its absence later proves that stopping removed it.
        QTRY_VERIFY_WITH_TIMEOUT(w.lblBytes->text().endsWith(u" of 2 MB"), 30000);
        QVERIFY(QFile::exists(first));
    }
    // In the row without midFile no events have been handled since show(), so the stop comes
    // before any request. In the last branch close() must return false: closing during a run stops
    // the run and keeps the window open.
    if (how == u"cancel")
        w.cancelbtn->click();
    else if (how == u"escape")
        QTest::keyClick(&w, Qt::Key_Escape);
    else
        QVERIFY(!w.close());

    // The run is over at once, not all arrived, and the window waits with its log.
    QCOMPARE(ended.size(), 1);
    // The signal has to arrive within the stopping call itself, since no event loop runs between
    // that call and these checks.
    QCOMPARE(ended.at(0).at(0).toBool(), false);
    QVERIFY(!w.allArrived());
    QVERIFY(w.isVisible());
    QVERIFY(w.slog->toPlainText().endsWith(u"Cancelled"));
    QVERIFY(!w.cancelbtn->isEnabled());
    QVERIFY(w.closebtn->isEnabled());
    QVERIFY(!QFile::exists(first));
    QVERIFY(!QFile::exists(second));
    QCOMPARE(w.queueLength(), 0);
    // Nothing more goes out, even after the start delay and the pause would have passed.
    QTest::qWait(1000);
    // Stays empty when stopped before the first request. Otherwise it holds the size request and
    // the download of the first file, and nothing for small.zip.
    QStringList requests;
    if (midFile)
        requests << u"HEAD /big.zip"_qs << u"GET /big.zip"_qs;
    QCOMPARE(slow.requests(), requests);
    // The aborted transfer must not report a second end during the wait.
    QCOMPARE(ended.size(), 1);

    // With the run over, the same window now does close.
    w.closebtn->click();
    QVERIFY(!w.isVisible());
}

void TestDownloadDialog::dropMidFileReachesLog()
{
    test::HttpsServer cutting;
    QString error;
    QVERIFY2(cutting.start(m_daily.certs, &error), qPrintable(error));
    // The connection breaks after 100000 of 300000 bytes although the status was 200. The log
    // therefore gets a single "Error: " line, without the "Status: " line that a 404 puts before
    // it.
    cutting.setRoute(u"/cut.zip"_qs,
                     {test::Route::CutAfter, QByteArray(300000, 'x'), {}, 100000, 200});
    const QString local = m_out.filePath(u"cut.zip"_qs);
    DownloadDialog w;
    w.setSource(cutting.baseUrl(), {m_daily.certs.authority(), 10000, 10000});
    w.queuedownload(QUrl(cutting.baseUrl().toString() + u"/cut.zip"), local);
    QSignalSpy ended(&w, &DownloadDialog::runEnded);
    w.show();
    QVERIFY(ended.wait(30000));
    QCOMPARE(ended.at(0).at(0).toBool(), false);
    QVERIFY(w.isVisible());
    const QStringList log = w.slog->toPlainText().split(u'\n');
    QCOMPARE(log.size(), 1);
    QVERIFY2(log[0].startsWith(u"Error: "), qPrintable(log[0]));
    QVERIFY(!QFile::exists(local));
    w.closebtn->click();
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestDownloadDialog)
#include "tst_downloaddialog.moc"
