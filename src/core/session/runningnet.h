#pragma once

#include <QString>
#include <optional>

namespace vandrel {

// The session this station runs, as the station itself remembers it in running.ini beside
// net.db: written when a session starts or is resumed and removed when it ends. A run that
// ends without End Session (killed, a power cut) leaves it, so the next start can offer that
// net again; on a shared database it is what tells this station's sessions from the others'.
struct RunningNetMark
{
    QString database; // where the session is stored: "net.db" or the shared server's name
    QString session;
    QString date;

    bool operator==(const RunningNetMark&) const = default;
};

class RunningNetFile
{
public:
    explicit RunningNetFile(QString path) : m_path(std::move(path)) {}

    // Nothing when there is no mark, or one that is not whole.
    std::optional<RunningNetMark> read() const;
    // The mark only helps after a crash: a data folder that cannot take it loses nothing of
    // the net itself, so neither of these reports a failure.
    void write(const RunningNetMark& mark) const;
    void clear() const;

private:
    QString m_path;
};

} // namespace vandrel
