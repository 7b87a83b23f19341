#pragma once

#include "core/session/runningnet.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <optional>
#include <utility>

namespace vandrel {
class Clock;
struct RunState;
} // namespace vandrel

namespace vandrel::data {
class DataModule;
class NetStore;
struct SessionKey;
} // namespace vandrel::data

namespace vandrel {

// The session workflow of the main window, apart from the window: whether a session is
// running and what the session buttons do to the data. It starts and ends sessions by their
// keys through the net store's commands, never through the row the sessions list shows, and
// says what changed by its signals, which the window observes.
class SessionWorkflow : public QObject
{
    Q_OBJECT

public:
    // Tells the data module, for as long as it lives, whether this station runs a session.
    SessionWorkflow(data::DataModule& dm, RunState& run, const Clock& clock);
    ~SessionWorkflow() override;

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
        NothingToEnd,   // no net runs here, and the one shown runs nowhere
        Gone,           // the session no longer exists (deleted elsewhere)
        Failed          // the end could not be stored: the net runs on
    };
    struct EndOutcome
    {
        EndResult result = EndResult::NothingToEnd;
        QString message; // the store's text when Gone or Failed
    };
    // Stores the end time on the session this station runs (by its key), or, at a station
    // that runs none, on the shown session when it runs elsewhere; an end time that is set is
    // never written over. Stops running unless the end failed. A correction typed into the
    // session boxes is stored first; when that fails, so does the end.
    EndOutcome endSession();
    // Whether the session shown runs at another station: a shared net's session of today
    // that this station does not run and that has no end time.
    bool shownRunsElsewhere() const;
    // Reads the running session again from the database, so that an end made elsewhere and
    // not yet announced is known (the end itself is taken by followEnd()). Throws DbError.
    void rereadRunning();
    // The running session was ended (or deleted) elsewhere: this station stops running it,
    // says so by its signals, and returns true.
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

Q_SIGNALS:
    // Whether this station runs a net changed (started, ended, resumed, ended elsewhere).
    void runningChanged(bool running);
    // The session this station ran was deleted elsewhere; message says so.
    void runningSessionGone(const QString& message);

private:
    data::NetStore& commands();
    // Shows the session a command stored.
    void showStored(const data::SessionKey& key);
    void start(const QString& id, const QString& date, const QString& netName);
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
    void checkRunning();

    data::DataModule& m_dm;
    RunState& m_run;
    const Clock& m_clock;
    bool m_running = false;
    QString m_runningDate; // identifiers repeat across dates: the running one is both
    QString m_runningName; // its net's name, as last seen
    RunningNetFile m_mark;
};

} // namespace vandrel
