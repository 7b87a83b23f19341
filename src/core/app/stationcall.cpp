/*
 * Keeps one call sign in an INI file, trimmed and in upper case; reading normalises it again, so a
 * value edited by hand comes back in the same form.
 */
#include "core/app/stationcall.h"

#include "core/app/errors.h"

#include <QSettings>

namespace vandrel {

namespace {

const QString kFile = QStringLiteral("station.ini");
const QString kKey = QStringLiteral("station/callsign");

} // namespace

QString readStationCall(const AppPaths& paths)
{
    const QSettings ini(paths.file(kFile), QSettings::IniFormat);
    return ini.value(kKey).toString().trimmed().toUpper();
}

void saveStationCall(const AppPaths& paths, const QString& callsign)
{
    QSettings ini(paths.file(kFile), QSettings::IniFormat);
    const QString call = callsign.trimmed().toUpper();
    if (call.isEmpty())
        ini.remove(kKey);
    else
        ini.setValue(kKey, call);
    // setValue and remove report no failure; sync writes now, so the status below covers this
    // save.
    ini.sync();
    if (ini.status() != QSettings::NoError)
        throw IoError(QStringLiteral("Unable to write ") + paths.file(kFile));
}

} // namespace vandrel
