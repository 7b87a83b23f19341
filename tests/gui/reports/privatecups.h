#pragma once

// A private CUPS server for one test run: its state in a temporary folder, one queue whose
// device is a PDF file, stopped by its process id when the object goes.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <sys/types.h>

namespace vandrel::test {

class PrivateCups
{
public:
    explicit PrivateCups(QString queue) : m_queue(std::move(queue))
    {
        m_pdf = m_dir.filePath(QStringLiteral("out/job.pdf"));
        QProcess start;
        start.start(
            QStringLiteral(VANDREL_PRIVATE_CUPS),
            {m_dir.path(), m_queue, m_pdf, QString::number(QCoreApplication::applicationPid())});
        if (!start.waitForFinished(60000) || start.exitCode() != 0) {
            m_error = QString::fromLocal8Bit(start.readAllStandardError()).trimmed();
            if (m_error.isEmpty())
                m_error = start.errorString();
            return;
        }
        const QStringList out =
            QString::fromLocal8Bit(start.readAllStandardOutput()).trimmed().split(u' ');
        m_pid = out.value(0).toLongLong();
        m_socket = out.value(1);
        // Qt's print support and libcups read this when they first talk to CUPS.
        qputenv("CUPS_SERVER", m_socket.toLocal8Bit());
    }

    ~PrivateCups()
    {
        if (m_pid <= 0)
            return;
        ::kill(pid_t(m_pid), SIGTERM);
        QDeadlineTimer deadline(10000);
        while (::kill(pid_t(m_pid), 0) == 0 && !deadline.hasExpired())
            QThread::msleep(50);
    }

    bool running() const { return m_pid > 0; }
    const QString& error() const { return m_error; }
    const QString& queue() const { return m_queue; }
    const QString& pdf() const { return m_pdf; }

    // Runs a CUPS command-line tool against this server; true when it succeeded.
    bool tool(const QString& program, const QStringList& args) const
    {
        QProcess p;
        p.start(program, args);
        return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit &&
               p.exitCode() == 0;
    }

    // The default sheet of a queue, by its PPD name (Letter, A4...).
    bool setPaper(const QString& queue, const QString& paper) const
    {
        return tool(QStringLiteral("lpadmin"), {QStringLiteral("-p"), queue, QStringLiteral("-o"),
                                                QStringLiteral("PageSize=") + paper});
    }

    // One more PDF queue beside the first, with its own output file; empty when lpadmin
    // failed.
    QString addQueue(const QString& queue, const QString& paper) const
    {
        const QString pdf = m_dir.filePath(QStringLiteral("out/") + queue + QStringLiteral(".pdf"));
        if (!tool(QStringLiteral("lpadmin"),
                  {QStringLiteral("-p"), queue, QStringLiteral("-E"), QStringLiteral("-v"),
                   QStringLiteral("file://") + pdf, QStringLiteral("-P"),
                   QStringLiteral("/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd")}) ||
            !setPaper(queue, paper))
            return {};
        return pdf;
    }
    bool removeQueue(const QString& queue) const
    {
        return tool(QStringLiteral("lpadmin"), {QStringLiteral("-x"), queue});
    }

    // Forgets the last job's output, so the next one can be waited for.
    void clearOutput() const { QFile::remove(m_pdf); }

    // Waits until the queue is empty and the job's file has been written.
    bool waitForJob(int ms = 60000) const { return waitForJob(m_queue, m_pdf, ms); }
    static bool waitForJob(const QString& queue, const QString& pdf, int ms = 60000)
    {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            QProcess p;
            p.start(QStringLiteral("lpstat"), {QStringLiteral("-o"), queue});
            p.waitForFinished(10000);
            if (p.readAllStandardOutput().trimmed().isEmpty() && QFileInfo(pdf).size() > 0)
                return true;
            QThread::msleep(200);
        }
        return false;
    }

private:
    QTemporaryDir m_dir;
    QString m_queue;
    QString m_pdf;
    QString m_socket;
    QString m_error;
    qint64 m_pid = 0;
};

} // namespace vandrel::test
