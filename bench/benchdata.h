#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QTextStream;

namespace vandrel::bench {

// How much a long-running club installation holds.
struct Volume
{
    int members = 5000;
    int sessions = 10000;
    int checkinsPerSession = 20;
    int amateurLicences = 1'500'000; // HEN
    int gmrsLicences = 500'000;      // GEN
};

// The home folder's name below the root: "big" for the default volume, else one that names
// the volume, so that installations of several sizes are kept side by side.
QString installationName(const Volume& volume);

// Installations live below a root folder as home folders: <home>/.config/Vandrel/ is the data
// directory the program computes from HOME.
QString dataDirOf(const QString& home);

// The home folder of a big installation under root (made when missing), generated from the
// templates in templateDir when it is missing, was made by another generator version or from older
// templates, or when regenerate is set; otherwise the cached one. Progress goes to log.
// Throws vandrel::Error when generation fails.
QString ensureBigInstallation(const QString& root, const QString& templateDir, bool regenerate,
                              QTextStream& log, const Volume& volume = {});

// A fresh home folder under root whose data directory holds only a saved net.cfg, as after an
// operator's first run on an empty installation without the databases made yet.
QString makeEmptyInstallation(const QString& root, const QString& templateDir);

// Call signs of active HEN licences in fccDb that excluded() does not refuse (upper case,
// none twice), picked at random with a fixed seed so that every run times the same ones.
// Throws vandrel::Error when fewer than count can be found.
QStringList activeLicences(const QString& fccDb, int count,
                           const std::function<bool(const QString& call)>& excluded);

} // namespace vandrel::bench
