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
        Unavailable  // the lock file cannot be made (the data directory cannot be made, no
                     // write permission, a full disk); problem() says why
    };

    // dataDir ends with "/", as AppPaths gives it.
    explicit InstanceLock(const QString& dataDir);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Tries once, without waiting. Creates the data directory, with every missing folder above
    // it, when it is missing: the caller has made sure that the home folder exists. A lock
    // file that no running process holds is stale and taken over, whatever it contains.
    Result acquire();
    // Why the last acquire() gave Unavailable.
    QString problem() const { return m_problem; }
    bool isHeld() const { return m_lock.isLocked(); }
    QString fileName() const { return m_path; }
    // Process id written by the program that holds the lock; 0 when unknown.
    qint64 ownerPid() const;

    static QString lockFileName() { return QStringLiteral("vandrel.lock"); }
    // What a second program tells the operator before it stops.
    static QString heldMessage(const QString& dataDir);
    // What the program tells the operator when it cannot take the lock, before it stops.
    static QString unavailableMessage(const QString& dataDir, const QString& problem);

private:
    Result takeOverUnnamedLock();

    QString m_dataDir;
    QString m_path;
    QLockFile m_lock;
    QString m_problem;
};

} // namespace vandrel
