#include "core/licence/scheduledupdate.h"

#include "core/app/clock.h"
#include "core/app/errors.h"
#include "core/data/datamodule.h"
#include "core/licence/licencefetch.h"
#include "core/text/texthelpers.h"

#include <QDir>
#include <QFileInfo>

namespace vandrel::licence {

namespace {

// The download's name of a day's archive begins with the day: "mon_fcc.zip".
bool isOfDays(const QString& file, const QStringList& days)
{
    return days.contains(QFileInfo(file).fileName().left(3));
}

} // namespace

ScheduledUpdater::ScheduledUpdater(const AppPaths& paths, data::DataModule& dm, const Clock& clock,
                                   std::function<QString()> downloadDir, QObject* parent)
    : QObject(parent), m_paths(paths), m_dm(dm), m_clock(clock),
      m_downloadDir(std::move(downloadDir)), m_base(serviceBaseUrl()), m_job(dm)
{
    ScheduleFile file = loadSchedule(paths);
    m_schedule = file.schedule;
    m_log = file.log;
    m_loadProblem = file.problem;
    connect(&m_look, &QTimer::timeout, this, &ScheduledUpdater::check);
    connect(&m_job, &LicenceImportJob::ended, this, &ScheduledUpdater::onImported);
}

ScheduledUpdater::~ScheduledUpdater()
{
    // A run cut short by the end of the program is due again at its next start that day.
    if (m_download)
        m_download->cancel();
}

void ScheduledUpdater::setSource(const QUrl& base, const net::HttpOptions& options)
{
    m_base = base;
    m_options = options;
}

void ScheduledUpdater::startLooking(int ms)
{
    m_look.start(ms);
}

void ScheduledUpdater::setSchedule(const UpdateSchedule& schedule)
{
    saveSchedule(m_paths, schedule, m_log);
    m_schedule = schedule;
    m_loadProblem.clear();
}

void ScheduledUpdater::check()
{
    const bool net = m_netRunning && m_netRunning();
    if (m_running) {
        if (net && !m_stoppedForNet)
            stopForNet();
        return;
    }
    if (scheduleState(m_schedule, m_clock.now(), m_log.lastRun, net) != ScheduleState::Due)
        return;
    // The licence window's update holds the licence tables: this one waits for its end.
    if ((m_otherUpdateRunning && m_otherUpdateRunning()) || m_dm.licenceImportRunning())
        return;
    m_running = true;
    m_stoppedForNet = false;
    m_failed = false;
    m_began = m_clock.now();
    m_queue = m_schedule.services();
    m_parts.clear();
    Q_EMIT started();
    nextService();
}

void ScheduledUpdater::nextService()
{
    if (m_queue.isEmpty() || m_stoppedForNet) {
        finish();
        return;
    }
    m_current = ServiceRun{m_queue.takeFirst(), {}, {}};
    const QString dldir = m_downloadDir ? m_downloadDir() : QString();
    if (dldir.isEmpty()) {
        serviceEnded(QStringLiteral("no download folder is set (File, Download Path)"), true,
                     false);
        return;
    }
    m_current.days = scheduledDays(m_log.covered(m_current.service), m_began.date());
    if (m_current.days.isEmpty()) {
        serviceEnded(QStringLiteral("no new licence data since the last update"), false, true);
        return;
    }
    // A folder of its own, so that the licence window's archives and files stay as they are;
    // what an earlier run left there is of no use.
    m_current.dir = serviceDir(dldir, m_current.service) + QStringLiteral(".scheduled/");
    QDir(m_current.dir).removeRecursively();
    if (!QDir().mkpath(m_current.dir)) {
        serviceEnded(QStringLiteral("the folder %1 cannot be made").arg(m_current.dir), true,
                     false);
        return;
    }
    m_pending.clear();
    for (const net::DownloadItem& item :
         archivesToFetch(m_current.service, RunState::UpdateKind::Weekly, m_base, m_current.dir))
        if (isOfDays(item.file, m_current.days))
            m_pending << item;
    m_downloadLog.clear();
    fetchNext();
}

void ScheduledUpdater::fetchNext()
{
    if (m_pending.isEmpty()) {
        startImport();
        return;
    }
    auto* download = new net::Download(m_pending.takeFirst(), m_options, *this, this);
    m_download = download;
    connect(download, &net::Download::finished, this, &ScheduledUpdater::onFetched);
    download->start();
}

void ScheduledUpdater::onFetched(net::Download::Result result)
{
    if (m_download)
        m_download->deleteLater();
    const QString file = m_download ? QFileInfo(m_download->item().file).fileName() : QString();
    m_download = nullptr;
    switch (result) {
    case net::Download::Result::Arrived:
        fetchNext();
        return;
    case net::Download::Result::Cancelled:
        // Only a net cancels: the run ends without a word of failure.
        QDir(m_current.dir).removeRecursively();
        m_queue.clear();
        finish();
        return;
    case net::Download::Result::Failed:
        break;
    }
    QDir(m_current.dir).removeRecursively();
    serviceEnded(QStringLiteral("the download of %1 failed (%2)")
                     .arg(file, m_downloadLog.join(QStringLiteral("; "))),
                 true, false);
}

void ScheduledUpdater::startImport()
{
    ImportPlan plan;
    plan.dir = m_current.dir;
    plan.options = {m_current.service, RunState::UpdateKind::Weekly, m_schedule.states};
    plan.unpack = true;
    ArchiveSet all = fetchedArchives(m_current.service, RunState::UpdateKind::Weekly, plan.dir);
    plan.archives = {m_current.service, RunState::UpdateKind::Weekly, {}};
    for (const Archive& archive : all.archives)
        if (m_current.days.contains(archive.day))
            plan.archives.archives << archive;
    // The folder is the run's own: the job removes it, archives and all, when it ends.
    plan.ownArchives = true;
    plan.deleteArchives = false;
    QString refusal;
    try {
        if (m_dm.licenceImportRunning() || !m_job.start(plan))
            refusal = importRunningMessage();
    } catch (const Error& e) {
        // Reached from a timer or a download's end: nothing may leave it.
        refusal = e.text();
    }
    if (!refusal.isEmpty()) {
        QDir(plan.dir).removeRecursively();
        serviceEnded(refusal, true, false);
    }
}

void ScheduledUpdater::onImported(const ImportOutcome& outcome)
{
    using Status = ImportOutcome::Status;
    switch (outcome.status) {
    case Status::Done:
        serviceEnded(QStringLiteral("%1 licences added").arg(inttotext(outcome.result.processed)),
                     false, true);
        return;
    case Status::NoFiles:
        // Days whose archives hold no changes.
        serviceEnded(QStringLiteral("no changes in the FCC's daily files"), false, true);
        return;
    case Status::Cancelled:
        m_queue.clear();
        finish();
        return;
    case Status::Failed:
        serviceEnded(QStringLiteral("the import failed: %1").arg(outcome.message), true, false);
        return;
    }
}

void ScheduledUpdater::serviceEnded(const QString& part, bool failed, bool imported)
{
    m_parts << serviceText(m_current.service) + QStringLiteral(": ") + part;
    m_failed = m_failed || failed;
    if (imported)
        m_log.setCovered(m_current.service, m_began.date());
    nextService();
}

void ScheduledUpdater::stopForNet()
{
    m_stoppedForNet = true;
    if (m_download)
        m_download->cancel(); // ends the run through onFetched
    else if (m_job.isRunning())
        m_job.cancel(); // false once the commit has begun: the run then ends as it would have
}

void ScheduledUpdater::finish()
{
    m_running = false;
    const QString when = m_began.toString(QStringLiteral("MM/dd/yyyy H:mm"));
    QString notice;
    if (m_stoppedForNet) {
        m_stoppedForNet = false;
        // Not noted as run, so it is due again once the net has ended, today; a service
        // already added is not fetched twice.
        notice = QStringLiteral("The scheduled licence update that began %1 was stopped because "
                                "a net began. It runs again after the net, today.")
                     .arg(when);
        if (!m_parts.isEmpty())
            notice += QStringLiteral(" Done before: %1.").arg(m_parts.join(QStringLiteral("; ")));
    } else {
        notice = QStringLiteral("Scheduled licence update of %1%2: %3.")
                     .arg(when, m_failed ? QStringLiteral(" failed") : QString(),
                          m_parts.join(QStringLiteral("; ")));
        m_log.lastRun = m_began;
        m_log.lastNotice = notice;
        m_log.lastFailed = m_failed;
    }
    try {
        saveSchedule(m_paths, m_schedule, m_log);
    } catch (const Error& e) {
        notice += u' ' + e.text();
        m_failed = true;
    }
    Q_EMIT ended(notice, m_failed);
}

} // namespace vandrel::licence
