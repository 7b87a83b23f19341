#pragma once

#include "core/net/download.h"

#include <QDialog>
#include <QElapsedTimer>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace vandrel::gui {

// "File Downloads": fetches the queued files one after the other when shown modally, with a
// bar for the files and one for the bytes of the current file, and a log of the failures.
// Closes itself when every file arrived; after a failure it stays open with its log until
// the user closes it. The next showing fetches only what was queued after.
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

    // Runs the queue once per showing; a second activation during the run does nothing.
    void onActivated();
    // Fetches one queue position; failures go to the log. True when the file arrived whole.
    bool downloadfile(qsizetype index);
    // Whether every file of the last run arrived whole.
    bool allArrived() const { return m_failures == 0; }
    static QString formatsize(qint64 bytes) { return net::formatsize(bytes); }

    QLabel* lblTop;
    QLabel* lblDownloads;
    QProgressBar* pbDownloads;
    QLabel* lblBytes;
    QProgressBar* pbBytes;
    QLabel* Label1;
    QPlainTextEdit* slog;
    // Enabled when a run has ended with failures, so that the log can be read first.
    QPushButton* closebtn;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void determiningSize() override;
    void received(qint64 bytes, qint64 total) override;
    void logLine(const QString& line) override;
    void pause(int ms) override;

    QUrl m_base;
    net::HttpOptions m_options;
    QList<net::DownloadItem> m_queue;
    bool m_started = false;
    int m_failures = 0;
    QElapsedTimer m_lastUpdate; // keeps the byte display to a few updates a second
};

} // namespace vandrel::gui
