#pragma once

#include <QLockFile>
#include <QString>

namespace vandrel {

// One running program per data directory: two programs writing the same net.db could lose
// check-ins. The lock is a file in the data directory, held for the whole run; a lock left by
// a program that died (crash, power cut, kill) is recognised and taken over.
class InstanceLock
{
public:
    enum class Result
    {
        Acquired,    // this run owns the data directory
        HeldByOther, // another running program owns it
        Unavailable  // the lock file cannot be made (no data directory and none can be made,
                     // or no write permission); the databases will fail on their own
    };

    // dataDir ends with "/", as AppPaths gives it.
    explicit InstanceLock(const QString& dataDir);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Tries once, without waiting. Creates the data directory (one level) when it is missing,
    // as the data module would.
    Result acquire();
    bool isHeld() const { return m_lock.isLocked(); }
    QString fileName() const { return m_path; }
    // Process id written by the program that holds the lock; 0 when unknown.
    qint64 ownerPid() const;

    static QString lockFileName() { return QStringLiteral("vandrel.lock"); }
    // What a second program tells the operator before it stops.
    static QString heldMessage(const QString& dataDir);

private:
    QString m_dataDir;
    QString m_path;
    QLockFile m_lock;
};

} // namespace vandrel
