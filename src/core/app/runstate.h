#pragma once

#include "core/licence/service.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace vandrel {

// The values that belong to the whole run rather than to one window. One instance is owned
// by the application and passed to the windows that need it.
struct RunState
{
    // Licence service in use: set by loadcfg, by the net picked for a new session and by the
    // session itself; none before the settings are read, or while a picked net names no
    // service, the default mode names neither and the chooser has not answered yet.
    std::optional<licence::Service> service;

    // True when start-up must ask for the organisation settings before anything else.
    bool setupNeeded = false;

    // Run-time copy of the export directory, refreshed by every save.
    QString exportPath;

    // Licence update: a full archive or the daily files.
    enum class UpdateKind
    {
        Full,
        Weekly
    };

    // Identifier made by the last New Session.
    QString currentSessionId;

    // The settings record's default mode: 0 is GMRS, anything else HAM.
    void setServiceFromDefmode(quint8 defmode)
    {
        service = defmode == 0 ? licence::Service::Gmrs : licence::Service::Ham;
    }
};

} // namespace vandrel
