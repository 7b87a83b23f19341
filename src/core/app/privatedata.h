#pragma once

#include <QString>

namespace vandrel {

// The data directory holds the club's roster (names, phones, addresses), the net's history
// and the station's choice of server: nobody but its owner reads it, whatever the umask.

// Makes the data directory (and the folders above it that are missing) and gives it mode
// 0700; every folder below it gets 0700 and every file 0600, so that an installation made
// before is brought to the same. Symbolic links are left alone, and so is what they point to.
// Returns why the data directory could not be made; empty when it is there. Modes that cannot
// be changed (another user's entries, a file system without modes) are passed over.
QString makeDataDirPrivate(const QString& dataDir);

// From now on, every file and folder this process makes is its owner's alone (the umask gets
// 077 added): SQLite's databases and their journals, the settings files, the lock, exports.
void keepNewFilesPrivate();

} // namespace vandrel
