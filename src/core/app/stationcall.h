#pragma once

#include "core/app/settings.h"

#include <QString>

namespace vandrel {

// The station's own call sign, for the forms whose net control text holds none. Kept in
// station.ini beside net.cfg, whose record has no room for it; empty when none was saved.
QString readStationCall(const AppPaths& paths);
// Saves it upper case; an empty text removes it. Throws IoError naming the file.
void saveStationCall(const AppPaths& paths, const QString& callsign);

} // namespace vandrel
