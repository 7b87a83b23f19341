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
        QString message; // why nothing was stored; empty otherwise
    };

    QuickAdd(data::DataModule& dm, const RunState& run, const Clock& clock);

    // Stores one check-in per row with a call sign, in the order given: call sign upper-case,
    // name and location proper-case, each becoming the last check-in values. Rows without a
    // call sign are skipped. A row that cannot be stored (a text too long for its field) is
    // reported before anything is stored, so that a second try adds nobody twice.
    Outcome addAll(const QList<Row>& rows);

private:
    QString problem(const QList<Row>& rows) const;

    data::DataModule& m_dm;
    const RunState& m_run;
    const Clock& m_clock;
};

} // namespace vandrel
