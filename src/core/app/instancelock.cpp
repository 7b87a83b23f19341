#include "core/app/instancelock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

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
    m_problem.clear();
    if (m_lock.isLocked())
        return Result::Acquired;
    if (!QFileInfo(m_dataDir).isDir()) {
        // A new account may have no ~/.config yet.
        std::error_code ec;
        std::filesystem::create_directories(QFile::encodeName(m_dataDir).toStdString(), ec);
        if (ec) {
            m_problem = QString::fromLocal8Bit(ec.message().c_str());
            return Result::Unavailable;
        }
    }
    // tryLock removes a lock whose owner no longer runs (QLockFile checks the process id and
    // the program name, and takes the file only when no living process holds it).
    if (m_lock.tryLock(0))
        return Result::Acquired;
    switch (m_lock.error()) {
    case QLockFile::LockFailedError:
        return takeOverUnnamedLock();
    case QLockFile::PermissionError:
        m_problem = QStringLiteral("no permission to write in that folder");
        break;
    case QLockFile::NoError:
    case QLockFile::UnknownError:
        m_problem = QStringLiteral("the file could not be written");
        break;
    }
    return Result::Unavailable;
}

InstanceLock::Result InstanceLock::takeOverUnnamedLock()
{
    // A file naming a process is QLockFile's to judge. One that names none (empty after a
    // power cut, or garbage) cannot hold a process, unless it is a lock being written at this
    // moment: every running Vandrel keeps a file lock on its lock file for the whole run, and
    // removeStaleLockFile removes the file only when it can take that lock itself.
    if (ownerPid() != 0)
        return Result::HeldByOther;
    // A Vandrel writes its lock file for itself: one that cannot be opened for writing (a
    // folder in its place, a file of another user) is nobody's lock, and in the way.
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        m_problem = QStringLiteral("%1: %2").arg(lockFileName(), file.errorString());
        return Result::Unavailable;
    }
    file.close();
    // Two programs starting at once must not both remove a file: the second would remove the
    // lock the first has just made. The content is read again once this one is alone.
    QLockFile removal(m_path + QStringLiteral(".rmlock"));
    if (!removal.tryLock(0) || ownerPid() != 0)
        return Result::HeldByOther;
    if (m_lock.removeStaleLockFile() && m_lock.tryLock(0))
        return Result::Acquired;
    return Result::HeldByOther;
}

QString InstanceLock::unavailableMessage(const QString& dataDir, const QString& problem)
{
    return QStringLiteral("Vandrel cannot make its lock file in %1 (%2). The lock keeps a "
                          "second Vandrel from changing the same data at the same time, so "
                          "this one will close now.")
        .arg(QDir::toNativeSeparators(dataDir), problem);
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
