#pragma once

#include "core/app/settings.h"
#include "core/licence/licenceimportjob.h"
#include "core/licence/updateschedule.h"
#include "core/net/download.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <functional>

namespace vandrel {
class Clock;
} // namespace vandrel

namespace vandrel::data {
class DataModule;
}

namespace vandrel::licence {

// Runs the scheduled daily licence update in the background while the program is open: each
// service chosen, its daily archives since its last run fetched into a folder of the run's own
// below the service folder (so nothing of the licence window's is touched), then extracted and
// added by a LicenceImportJob, as the licence window's Weekly update adds them. A run is never
// made during a net: one due while a net runs waits for its end (scheduleState), and a net
// that begins during a run stops it (downloads cancelled, the import rolled back unless its
// commit had begun); the run is then due again after the net the same day.
class ScheduledUpdater : public QObject, private net::DownloadView
{
    Q_OBJECT

public:
    // `downloadDir` gives the settings' download folder (dldir) at the time of each run.
    ScheduledUpdater(const AppPaths& paths, data::DataModule& dm, const Clock& clock,
                     std::function<QString()> downloadDir, QObject* parent = nullptr);
    ~ScheduledUpdater() override;

    // Where the daily archives come from and how the connection is trusted; a test points
    // these at its own server and certificate authority.
    void setSource(const QUrl& base, const net::HttpOptions& options);
    // Asked at each look: whether a net runs, and whether the licence window runs an update.
    void setNetRunning(std::function<bool()> running) { m_netRunning = std::move(running); }
    void setOtherUpdateRunning(std::function<bool()> running)
    {
        m_otherUpdateRunning = std::move(running);
    }
    // Looks every `ms` milliseconds whether a run is due or a run must stop for a net.
    void startLooking(int ms);

    const UpdateSchedule& schedule() const { return m_schedule; }
    const ScheduleLog& log() const { return m_log; }
    // Why the settings file could not be used at start; empty when it could.
    const QString& loadProblem() const { return m_loadProblem; }
    // Keeps the operator's new schedule and saves it. Throws IoError when it cannot be saved
    // (the schedule then stays as it was).
    void setSchedule(const UpdateSchedule& schedule);

    // Starts a run that is due now, or stops the one under way when a net has begun.
    void check();
    bool isRunning() const { return m_running; }
    // While a run imports, the data module's licence tables are closed, as for the licence
    // window's update.
    LicenceImportJob& importJob() { return m_job; }

Q_SIGNALS:
    void started();
    // A run has ended: what it did (or why it failed, or that a net stopped it).
    void ended(const QString& notice, bool failed);

private:
    struct ServiceRun
    {
        Service service = Service::Ham;
        QString dir;
        QStringList days;
    };
    void nextService();
    void fetchNext();
    void onFetched(net::Download::Result result);
    void startImport();
    void onImported(const ImportOutcome& outcome);
    // The service under way ended: `part` says how; `imported` when its days are in.
    void serviceEnded(const QString& part, bool failed, bool imported);
    void finish();
    void stopForNet();

    void determiningSize() override {}
    void received(qint64, qint64) override {}
    void logLine(const QString& line) override { m_downloadLog << line; }

    AppPaths m_paths;
    data::DataModule& m_dm;
    const Clock& m_clock;
    std::function<QString()> m_downloadDir;
    std::function<bool()> m_netRunning;
    std::function<bool()> m_otherUpdateRunning;
    QUrl m_base;
    net::HttpOptions m_options;
    QTimer m_look;
    UpdateSchedule m_schedule;
    ScheduleLog m_log;
    QString m_loadProblem;
    LicenceImportJob m_job;

    // The run under way.
    bool m_running = false;
    bool m_stoppedForNet = false;
    bool m_failed = false;
    QDateTime m_began;
    QList<Service> m_queue;
    ServiceRun m_current;
    QList<net::DownloadItem> m_pending;
    QPointer<net::Download> m_download;
    QStringList m_downloadLog;
    QStringList m_parts;
};

} // namespace vandrel::licence
