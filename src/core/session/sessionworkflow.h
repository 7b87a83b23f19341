#pragma once

#include "core/session/runningnet.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <utility>

namespace vandrel {
class Clock;
struct RunState;
} // namespace vandrel

namespace vandrel::data {
class DataModule;
}

namespace vandrel {

// The session workflow of the main window, apart from the window: whether a session is
// running and what the session buttons do to the data.
class SessionWorkflow
{
public:
    // Tells the data module, for as long as it lives, whether this station runs a session.
    SessionWorkflow(data::DataModule& dm, RunState& run, const Clock& clock);
    ~SessionWorkflow();
    SessionWorkflow(const SessionWorkflow&) = delete;
    SessionWorkflow& operator=(const SessionWorkflow&) = delete;

    bool running() const { return m_running; }
    // Why New Session may not start a session now: one runs at this station already, and a
    // second would leave it without an end time and take its check-ins. Empty when it may.
    QString startRefusal() const;
    // What New Session says when there is no net to start a session for: a session without a
    // net name would be made otherwise.
    static QString noNetMessage();
    // Whether that session (identifier and date) is the one running.
    bool isRunning(const QString& session, const QString& date) const;
    // While a net runs, makes its session the shown one again (History or the session list
    // may have moved the check-in tab to another). True when it moved the tab.
    bool showRunning();

    // Stores a new session for the net and makes it the shown and running one. servtyp is
    // "GMRS" or "HAM"; it also sets the service mode. Returns the session identifier. Throws
    // Error with startRefusal() while a session runs.
    QString startSession(const QString& netName, const QString& controller, const QString& servtyp);
    enum class EndResult
    {
        Ended,          // the end time is stored now
        EndedElsewhere, // another station stored one first, which stays
        NothingToEnd    // no net runs here, and the one shown runs nowhere
    };
    // Stamps the end time on the session this station runs, or, at a station that runs none,
    // on the shown session when it runs elsewhere; the row is read again first, and an end
    // time that is set is never written over. Stops running either way.
    EndResult endSession();
    // Whether the session shown runs at another station: a shared net's session of today
    // that this station does not run and that has no end time.
    bool shownRunsElsewhere() const;
    // Reads the running session again from the database, so that an end made elsewhere and
    // not yet announced is known (the end itself is taken by followEnd()). Throws DbError.
    void rereadRunning();
    // The running session was ended (or deleted) elsewhere: this station stops running it.
    // True when it stopped.
    bool followEnd();

    // A session this station started or resumed and never ended: the program was killed or
    // the power went. Nothing when there is none in the database in use; a mark of a session
    // that is ended or gone by now is forgotten.
    struct Unended
    {
        QString netName;
        QString date;
        QString startTime;
    };
    std::optional<Unended> unendedSession();
    static QString resumeQuestion(const Unended& unended);
    // Makes that session the running and shown one again, with its service mode.
    void resumeUnended();
    // The operator chose not to resume it: the next start does not ask again.
    void forgetUnended();

    // Date and time texts as sessions store them: 07/03/2026 and 9:05.
    static QString dateText(const QDateTime& at);
    static QString timeText(const QDateTime& at);

    // Stores the shown session when it is being inserted or edited. Returns true when it
    // stored something (the Save Changes button is then disabled again).
    bool saveChanges();

private:
    // An identifier that no stored session of that date carries, so that two sessions of one
    // day never share their check-ins; a clash takes a later clock reading. Starts at the
    // moment given.
    std::pair<QString, QDateTime> uniqueSessionId(QDateTime at);
    // The running session's row among the rows the sessions cursor has read; -1 when it is
    // not among them.
    int runningRow() const;
    // Where the sessions are stored, as the mark names it.
    QString databaseName() const;
    void markRunning();
    void stop();

    data::DataModule& m_dm;
    RunState& m_run;
    const Clock& m_clock;
    bool m_running = false;
    QString m_runningDate; // identifiers repeat across dates: the running one is both
    RunningNetFile m_mark;
};

} // namespace vandrel
