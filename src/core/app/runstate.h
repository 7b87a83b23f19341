#pragma once

#include <QString>
#include <QStringList>

namespace vandrel {

// The values that windows hand to each other during a run. One instance is owned by the
// application and passed to the windows that need it.
struct RunState
{
    // Licence service in use. Exactly one is set by loadcfg; the net selector may clear both.
    bool gmrs = false;
    bool ham = false;

    // -1 while the Organization window or the net selector is open, 1 when confirmed and
    // after every settings load, 2 when closed without confirming.
    qint16 dialogOutcome = 1;

    // True when start-up must ask for the organisation settings before anything else.
    bool setupNeeded = false;

    // Run-time copy of the export directory, refreshed by every savecfg.
    QString exportPath;

    // Values of the check-in added last from typed text (shared with Quick Add).
    QString lastCallsign;
    QString lastName;
    QString lastLocation;
    bool lastMember = false;

    // Result of the last licence look-up.
    bool found = false;

    // Set by the net selector.
    QString selectedNet;
    QString selectedController;

    // Licence update: a full archive or the daily files.
    enum class UpdateKind
    {
        Full,
        Weekly
    };

    // Identifier made by the last New Session.
    QString currentSessionId;

    void setServiceFromDefmode(quint8 defmode)
    {
        gmrs = defmode == 0;
        ham = !gmrs;
    }
};

} // namespace vandrel
