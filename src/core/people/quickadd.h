#pragma once

#include <QList>
#include <QString>

namespace vandrel {
class Clock;
struct RunState;
} // namespace vandrel

namespace vandrel::data {
class DataModule;
}

namespace vandrel {

// Several stations checked in to the shown session in one go, as typed into a grid.
class QuickAdd
{
public:
    struct Row
    {
        QString callsign;
        QString name;
        QString location;
        QString member; // "1" when ticked, "0" or empty when not
    };

    struct Outcome
    {
        int stored = 0;
        QString message;      // what to tell the operator (why rows were not stored); or empty
        QList<int> unsettled; // rows with a call sign neither stored nor refused as duplicates
        bool checked = false; // the rows were gone through (none was refused beforehand)
    };

    QuickAdd(data::DataModule& dm, const RunState& run, const Clock& clock);

    // Checks each row with a call sign in, in the order given, by the rules of an Enter in
    // Quick Search (CheckinEntry::addLine): a station already in the session is refused and
    // named, a roster or licence call gets its person's name and location. Rows without a
    // call sign are skipped. A row that cannot be stored (no call sign, a text too long for
    // its field) is reported before anything is stored, so that a second try adds nobody
    // twice.
    Outcome addAll(const QList<Row>& rows);

private:
    QString problem(const QList<Row>& rows) const;

    data::DataModule& m_dm;
    const RunState& m_run;
    const Clock& m_clock;
};

} // namespace vandrel
