#pragma once

#include "core/net/download.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace vandrel::gui {

// "File Downloads": fetches the queued files one after the other when shown, with a bar for
// the files and one for the bytes of the current file, and a log of the failures. The run is
// driven by the downloads' signals and timers, so the GUI thread is never held up. Cancel (or
// the window's close button, or Escape, while a run is going) stops the file under way,
// removes its partial file and skips the rest. Closes itself when every file arrived; after a
// failure or a cancel it says so, with how many files failed or arrived, and stays open with
// its log until the user closes it. The next showing fetches only what was queued after.
class DownloadDialog : public QDialog, private net::DownloadView
{
    Q_OBJECT

public:
    explicit DownloadDialog(QWidget* parent = nullptr);

    // Where the licence archives come from and how the connection is trusted; a test points
    // these at its own server and certificate authority.
    void setSource(const QUrl& base, const net::HttpOptions& options);
    QUrl sourceBase() const { return m_base; }

    void queuedownload(const QUrl& url, const QString& file);
    qsizetype queueLength() const { return m_queue.size(); }

    // Whether a run is waiting to start or fetching.
    bool isRunning() const { return m_state != State::Idle; }
    // Whether every file of the last run arrived whole; false after a cancel.
    bool allArrived() const { return m_allArrived; }
    static QString formatsize(qint64 bytes) { return net::formatsize(bytes); }

    QLabel* lblTop;
    QLabel* lblDownloads;
    QProgressBar* pbDownloads;
    QLabel* lblBytes;
    QProgressBar* pbBytes;
    QLabel* Label1;
    QPlainTextEdit* slog;
    // Enabled when a run has ended with failures or a cancel, so that the log can be read.
    QPushButton* closebtn;
    // Enabled while a run is going.
    QPushButton* cancelbtn;

public Q_SLOTS:
    // Stops the run under way; nothing when none is.
    void cancel();

Q_SIGNALS:
    // A run is over: every file arrived, or not (a failure or a cancel). Emitted before the
    // window closes itself.
    void runEnded(bool allArrived);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    enum class State
    {
        Idle,
        Waiting, // the start delay, so the window is on screen before the first request
        Fetching
    };
    void beginRun();
    void fetchNext();
    void onFileEnded(net::Download::Result result);
    void endRun();

    void determiningSize() override;
    void received(qint64 bytes, qint64 total) override;
    void logLine(const QString& line) override;
    // The bytes of the current file so far on the byte bar and label.
    void showBytes();
    QString bytesText() const;

    QUrl m_base;
    net::HttpOptions m_options;
    QList<net::DownloadItem> m_queue;
    State m_state = State::Idle;
    QTimer m_startDelay;
    net::Download* m_current = nullptr;
    qsizetype m_index = 0;
    int m_failures = 0;
    int m_arrived = 0;
    qint64 m_bytes = 0; // of the current file
    qint64 m_total = 0; // its announced size, 0 when none
    QTimer m_byteRefresh;
    bool m_cancelled = false;
    bool m_allArrived = true;
    QElapsedTimer m_lastUpdate; // keeps the byte display to a few updates a second
};

} // namespace vandrel::gui
