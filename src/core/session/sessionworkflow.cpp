#include "core/session/sessionworkflow.h"

#include "core/app/clock.h"
#include "core/app/errors.h"
#include "core/app/runstate.h"
#include "core/data/datamodule.h"
#include "core/text/texthelpers.h"

namespace vandrel {

using data::TableCursor;
namespace sf = data::field::sessions;

SessionWorkflow::SessionWorkflow(data::DataModule& dm, RunState& run, const Clock& clock)
    : m_dm(dm), m_run(run), m_clock(clock)
{
    m_dm.setRunsOwnSession([this] { return m_running; });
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
    const TableCursor& sess = m_dm.sessions;
    const int row = sess.isActive() ? sess.find({sf::id, sf::date},
                                                {m_run.currentSessionId, m_runningDate}, false)
                                    : -1;
    QString name = row >= 0 ? sess.valueAt(row, sf::netName).toString() : QString();
    if (name.trimmed().isEmpty())
        name = QStringLiteral("of session ") + m_run.currentSessionId;
    return QStringLiteral("The net ") + name +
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
    TableCursor& sess = m_dm.sessions;
    QDateTime after = m_clock.now();
    // Another station may store the same identifier between the look and the store; the
    // store refuses the second, and this station takes the next free one.
    for (int attempt = 0;; ++attempt) {
        const auto [id, at] = uniqueSessionId(after);
        sess.append();
        TableCursor::PostResult stored = TableCursor::PostResult::Settled;
        try {
            // A net's controller may be longer than a session's net control holds.
            sess.setValue(sf::control, sess.fitted(sf::control, controller));
            sess.setValue(sf::netName, netName);
            sess.setValue(sf::id, id);
            sess.setValue(sf::date, dateText(at));
            sess.setValue(sf::startTime, timeText(at));
            sess.setValue(sf::created, at);
            sess.setValue(sf::service, servtyp);
            stored = sess.post();
        } catch (...) {
            // No half-made session stays behind to block New Session and fail End Session.
            sess.cancel();
            throw;
        }
        if (stored == TableCursor::PostResult::Duplicate) {
            if (attempt >= 100)
                throw DbError(QStringLiteral("No free session identifier was found for ") +
                              dateText(at));
            after = at.addMSecs(1);
            continue;
        }
        m_run.currentSessionId = id;
        m_running = true;
        m_runningDate = dateText(at);
        m_run.service =
            servtyp == QLatin1String("GMRS") ? licence::Service::Gmrs : licence::Service::Ham;
        return id;
    }
}

void SessionWorkflow::endSession()
{
    TableCursor& sess = m_dm.sessions;
    const QDateTime at = m_clock.now();
    if (!sess.isEmpty()) {
        sess.first();
        sess.edit();
        sess.setValue(sf::endTime, timeText(at));
        sess.post();
    }
    if (m_dm.checkins.isEditing())
        m_dm.checkins.cancel();
    m_running = false;
    sess.first();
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

bool SessionWorkflow::saveChanges()
{
    TableCursor& sess = m_dm.sessions;
    switch (sess.state()) {
    case TableCursor::State::Insert:
        sess.setValue(sf::control, propercase(sess.text(sf::control)));
        sess.setValue(sf::created, m_clock.now());
        sess.post();
        return true;
    case TableCursor::State::Edit:
        sess.post();
        return true;
    default:
        return false;
    }
}

} // namespace vandrel
