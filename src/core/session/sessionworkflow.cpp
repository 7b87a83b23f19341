#include "core/session/sessionworkflow.h"

#include "core/app/clock.h"
#include "core/app/errors.h"
#include "core/app/runstate.h"
#include "core/data/datamodule.h"
#include "core/data/netstore.h"
#include "core/data/sharedlink.h"
#include "core/session/netstate.h"
#include "core/text/bidi.h"
#include "core/text/texthelpers.h"

namespace vandrel {

using data::TableCursor;
namespace sf = data::field::sessions;

SessionWorkflow::SessionWorkflow(data::DataModule& dm, RunState& run, const Clock& clock)
    : m_dm(dm), m_run(run), m_clock(clock), m_mark(dm.paths().file(QStringLiteral("running.ini")))
{
    m_dm.setRunsOwnSession([this] { return m_running; });
    // An end or a deletion stored elsewhere reaches the sessions as they are shown.
    connect(&m_dm.sessions, &TableCursor::dataChanged, this, &SessionWorkflow::checkRunning);
}

SessionWorkflow::~SessionWorkflow()
{
    m_dm.setRunsOwnSession({});
}

QString SessionWorkflow::dateText(const QDateTime& at)
{
    return at.toString(QStringLiteral("MM/dd/yyyy"));
}

QString SessionWorkflow::timeText(const QDateTime& at)
{
    return at.toString(QStringLiteral("H:mm"));
}

std::pair<QString, QDateTime> SessionWorkflow::uniqueSessionId(QDateTime at)
{
    for (;;) {
        const QString id = newsessionid(at);
        const QString date = dateText(at);
        if (!m_dm.sessionIdTaken(id, date))
            return {id, at};
        const QDateTime later = m_clock.now();
        at = later > at ? later : at.addMSecs(1);
    }
}

QString SessionWorkflow::startRefusal() const
{
    if (!m_running)
        return {};
    // As it is stored now: the net name may have been corrected since the start.
    const int row = runningRow();
    QString name = row >= 0 ? m_dm.sessions.valueAt(row, sf::netName).toString() : QString();
    if (name.trimmed().isEmpty())
        name = QStringLiteral("of session ") + m_run.currentSessionId;
    return QStringLiteral("The net ") + isolated(name) +
           QStringLiteral(" is running. Press End Session before starting a new session.");
}

QString SessionWorkflow::noNetMessage()
{
    return QStringLiteral("There is no net to start a session for. Make a net first in Net "
                          "Maintenance (Config, Net Maint), then press New Session again.");
}

QString SessionWorkflow::startSession(const QString& netName, const QString& controller,
                                      const QString& servtyp)
{
    if (m_running)
        throw Error(startRefusal());
    QDateTime after = m_clock.now();
    // Another station may store the same identifier between the look and the store; the
    // store refuses the second, and this station takes the next free one.
    for (int attempt = 0;; ++attempt) {
        const auto [id, at] = uniqueSessionId(after);
        data::Session s;
        s.id = id;
        s.date = dateText(at);
        s.startTime = timeText(at);
        // A net's controller may be longer than a session's net control holds.
        s.control = data::fitToLength(controller, m_dm.sessions.field(sf::control).length);
        s.netName = netName;
        s.service = servtyp;
        const data::Outcome stored = commands().startSession(s);
        if (stored.status == data::Outcome::Status::Duplicate) {
            if (attempt >= 100)
                throw DbError(QStringLiteral("No free session identifier was found for ") +
                              dateText(at));
            after = at.addMSecs(1);
            continue;
        }
        // Nothing was stored: no half-made session blocks New Session or fails End Session.
        if (!stored.stored())
            throw DbError(stored.message);
        m_run.service = licence::serviceOfText(servtyp);
        start(id, s.date, netName);
        showStored(s.key());
        return id;
    }
}

void SessionWorkflow::start(const QString& id, const QString& date, const QString& netName)
{
    m_runningName = netName;
    m_run.currentSessionId = id;
    m_runningDate = date;
    m_running = true;
    markRunning();
    Q_EMIT runningChanged(true);
}

data::NetStore& SessionWorkflow::commands()
{
    return m_dm.store();
}

void SessionWorkflow::showStored(const data::SessionKey& key)
{
    // The sessions list took the stored row in already (the data module's bridge).
    TableCursor& sess = m_dm.sessions;
    if (sess.isActive() && !sess.isEditing())
        sess.locate({sf::id, sf::date}, {key.id, key.date}, false);
}

SessionWorkflow::EndOutcome SessionWorkflow::endSession()
{
    TableCursor& sess = m_dm.sessions;
    const QDateTime at = m_clock.now();
    // A correction typed into the session boxes is stored first, as with any move; a row that
    // cannot be stored fails the end, so that nothing pretends the net closed.
    if (sess.isEditing()) {
        try {
            if (const QString problem = sess.tryPost(); !problem.isEmpty())
                return {EndResult::Failed, problem};
        } catch (const Error& e) {
            return {EndResult::Failed, e.text()};
        }
    }
    data::SessionKey key;
    if (m_running)
        key = {m_run.currentSessionId, m_runningDate};
    else if (shownRunsElsewhere())
        key = {sess.text(sf::id), sess.text(sf::date)};
    if (!key.isValid()) {
        stop();
        return {EndResult::NothingToEnd, {}};
    }
    const data::Outcome o = commands().endSession(key, timeText(at));
    EndOutcome result;
    switch (o.status) {
    case data::Outcome::Status::Stored:
        result = {EndResult::Ended, {}};
        break;
    case data::Outcome::Status::Unchanged:
        result = {EndResult::EndedElsewhere, {}};
        break;
    case data::Outcome::Status::Refused:
        result = {EndResult::Gone, o.message};
        break;
    case data::Outcome::Status::Duplicate:
    case data::Outcome::Status::Failed:
        return {EndResult::Failed, o.message};
    }
    if (m_dm.checkins.isEditing())
        m_dm.checkins.cancel();
    // Stopped before the list takes the end in, which is this station's own and no news.
    stop();
    showStored(key);
    return result;
}

void SessionWorkflow::stop()
{
    if (!m_running)
        return;
    m_mark.clear();
    m_running = false;
    Q_EMIT runningChanged(false);
}

void SessionWorkflow::checkRunning()
{
    followEnd();
}

int SessionWorkflow::runningRow() const
{
    const TableCursor& sess = m_dm.sessions;
    if (!m_running || !sess.isActive())
        return -1;
    for (int row = 0; row < sess.fetchedCount(); ++row)
        if (sess.valueAt(row, sf::id).toString() == m_run.currentSessionId &&
            sess.valueAt(row, sf::date).toString() == m_runningDate)
            return row;
    return -1;
}

bool SessionWorkflow::shownRunsElsewhere() const
{
    const TableCursor& sess = m_dm.sessions;
    if (!m_dm.isShared() || !sess.isActive() || sess.currentIndex() < 0 ||
        sess.state() == TableCursor::State::Insert)
        return false;
    const QString date = sess.text(sf::date);
    return !isRunning(sess.text(sf::id), date) && sess.text(sf::endTime).trimmed().isEmpty() &&
           date == dateText(m_clock.now());
}

void SessionWorkflow::rereadRunning()
{
    const int row = runningRow();
    if (row >= 0 && !m_dm.sessions.isEditing())
        m_dm.sessions.takeChangeFromElsewhere(m_dm.sessions.rowidAt(row));
}

bool SessionWorkflow::followEnd()
{
    const TableCursor& sess = m_dm.sessions;
    if (!m_running || !sess.isActive())
        return false;
    const int row = runningRow();
    if (row >= 0) {
        // As it is stored now, for the notice should it go.
        m_runningName = sess.valueAt(row, sf::netName).toString();
        if (sess.valueAt(row, sf::endTime).toString().trimmed().isEmpty())
            return false;
        stop();
        return true;
    }
    if (sess.canFetchMore() || sess.state() == TableCursor::State::Insert)
        return false; // not read yet, not gone
    // Deleted: check-ins must not go on into whichever session is shown now.
    QString name = m_runningName.trimmed().isEmpty()
                       ? QStringLiteral("of session ") + isolated(m_run.currentSessionId)
                       : isolated(m_runningName);
    stop();
    Q_EMIT runningSessionGone(
        QStringLiteral("The running net ") + name +
        (m_dm.isShared() ? QStringLiteral(" was deleted at another station")
                         : QStringLiteral(" was deleted")) +
        QStringLiteral(". No net runs here now: press New Session to start one."));
    return true;
}

QString SessionWorkflow::databaseName() const
{
    if (const data::SharedLink* link = m_dm.sharedLink())
        return QStringLiteral("shared ") + data::serverName(link->settings());
    return QStringLiteral("net.db");
}

void SessionWorkflow::markRunning()
{
    m_mark.write({databaseName(), m_run.currentSessionId, m_runningDate});
}

std::optional<SessionWorkflow::Unended> SessionWorkflow::unendedSession()
{
    const std::optional<RunningNetMark> mark = m_mark.read();
    // A mark of the shared database read while this run keeps to net.db (the server is out
    // of reach) waits for a run on the server.
    if (!mark || mark->database != databaseName() || m_running)
        return std::nullopt;
    const TableCursor& sess = m_dm.sessions;
    const int row = sess.find({sf::id, sf::date}, {mark->session, mark->date}, false);
    if (row < 0 || !sess.valueAt(row, sf::endTime).toString().trimmed().isEmpty()) {
        m_mark.clear();
        return std::nullopt;
    }
    return Unended{sess.valueAt(row, sf::netName).toString(), mark->date,
                   sess.valueAt(row, sf::startTime).toString()};
}

QString SessionWorkflow::resumeQuestion(const Unended& unended)
{
    return QStringLiteral("The net ") + isolated(unended.netName) + QStringLiteral(" started at ") +
           twelveHourTime(unended.startTime) + QStringLiteral(" on ") + unended.date +
           QStringLiteral(" was not ended. Resume it?");
}

void SessionWorkflow::resumeUnended()
{
    const std::optional<RunningNetMark> mark = m_mark.read();
    TableCursor& sess = m_dm.sessions;
    if (!mark || !sess.locate({sf::id, sf::date}, {mark->session, mark->date}, false))
        return;
    m_run.service = licence::serviceOfText(sess.text(sf::service));
    start(mark->session, mark->date, sess.text(sf::netName));
}

void SessionWorkflow::forgetUnended()
{
    if (!m_running)
        m_mark.clear();
}

bool SessionWorkflow::isRunning(const QString& session, const QString& date) const
{
    return m_running && session == m_run.currentSessionId && date == m_runningDate;
}

bool SessionWorkflow::showRunning()
{
    TableCursor& sess = m_dm.sessions;
    if (!m_running || !sess.isActive() || isRunning(sess.text(sf::id), sess.text(sf::date)))
        return false;
    return sess.locate({sf::id, sf::date}, {m_run.currentSessionId, m_runningDate}, false);
}

} // namespace vandrel
