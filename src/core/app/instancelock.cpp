#include "core/app/instancelock.h"

#include <QDir>

namespace vandrel {

InstanceLock::InstanceLock(const QString& dataDir)
    : m_dataDir(dataDir), m_path(dataDir + lockFileName()), m_lock(m_path)
{
    // Only a dead owner makes a lock stale. QLockFile's default also counts a lock older than
    // 30 seconds as stale; where the file system keeps no flock (some network homes) that
    // would let a second program in beside a net running for hours.
    m_lock.setStaleLockTime(0);
}

InstanceLock::~InstanceLock() = default;

InstanceLock::Result InstanceLock::acquire()
{
    if (m_lock.isLocked())
        return Result::Acquired;
    QDir dir(m_dataDir);
    if (!dir.exists() && !QDir().mkdir(m_dataDir))
        return Result::Unavailable;
    // tryLock removes a lock whose owner no longer runs (QLockFile checks the process id and
    // the program name, and takes the file only when no living process holds it).
    if (m_lock.tryLock(0))
        return Result::Acquired;
    switch (m_lock.error()) {
    case QLockFile::LockFailedError:
        return Result::HeldByOther;
    case QLockFile::NoError:
    case QLockFile::PermissionError:
    case QLockFile::UnknownError:
        break;
    }
    return Result::Unavailable;
}

QString InstanceLock::heldMessage(const QString& dataDir)
{
    return QStringLiteral("Vandrel is already running with the data in %1. Only one Vandrel "
                          "at a time can use that data: switch to the Vandrel window that is "
                          "open. This one will close now.")
        .arg(QDir::toNativeSeparators(dataDir));
}

qint64 InstanceLock::ownerPid() const
{
    qint64 pid = 0;
    QString host, app;
    if (m_lock.getLockInfo(&pid, &host, &app))
        return pid;
    return 0;
}

} // namespace vandrel
