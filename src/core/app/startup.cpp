/*
 * Words the messages an operator reads when Vandrel cannot start. One function tests the value of
 * HOME and stops at the first thing wrong with it, the other turns a failed opening of the
 * databases into advice when the disk is full. Both only return text; showing it is left to the
 * caller.
 */
#include "core/app/startup.h"

#include <QFileInfo>

namespace vandrel {

namespace {

// Less than this left and the disk counts as full: copying a template or opening a database
// with its write-ahead log needs more.
constexpr qint64 kNearlyFull = qint64{1024} * 1024;

QString closing()
{
    return QStringLiteral("Vandrel keeps its data in .config/Vandrel in your home folder; it "
                          "has made nothing and will close now.");
}

} // namespace

QString homeProblem(const QString& home)
{
    if (home.isEmpty())
        return QStringLiteral("Vandrel cannot find your home folder: the variable HOME is not "
                              "set. ") +
               closing();
    // Tested before the disk is looked at, because QFileInfo would resolve a value such as
    // "home/ann" against the current directory.
    if (!home.startsWith(u'/'))
        return QStringLiteral("Vandrel cannot use your home folder \"%1\" (the variable HOME): "
                              "it is not a full path starting with \"/\". ")
                   .arg(home) +
               closing();
    const QFileInfo info(home);
    if (!info.exists())
        return QStringLiteral("Vandrel cannot find your home folder %1 (the variable HOME): it "
                              "does not exist. ")
                   .arg(home) +
               closing();
    if (!info.isDir())
        return QStringLiteral("Vandrel cannot use your home folder %1 (the variable HOME): it "
                              "is not a folder. ")
                   .arg(home) +
               closing();
    return {};
}

QString startFailureText(const QString& error, const QString& dataDir, qint64 bytesFree)
{
    // A negative bytesFree means unknown and must not pass for a small number: 0 to 1048575 counts
    // as full, -1 and 1048576 do not. The error text can still show a full disk then.
    const bool full = (bytesFree >= 0 && bytesFree < kNearlyFull) ||
                      error.contains(QStringLiteral("database or disk is full"));
    if (!full)
        return error;
    // Both values go into one arg() call, so a "%2" inside the directory's path is not taken for
    // the second marker.
    return QStringLiteral("The disk that holds %1 is full, so Vandrel cannot open its data. "
                          "Make room on that disk, then start Vandrel again.\n\n(%2)")
        .arg(dataDir, error);
}

} // namespace vandrel
