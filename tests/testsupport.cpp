/*
 * Gives tests a temporary home folder, file permissions that hold for root, and small file
 * helpers. The two guard classes change state in the constructor and restore it in the destructor,
 * so they must outlive the code under test. HOME changes for the whole process, capabilities only
 * for the calling thread.
 */
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QtGlobal>
#include <sys/syscall.h>
#include <unistd.h>

namespace vandrel::test {

TempHome::TempHome()
{
    m_hadHome = qEnvironmentVariableIsSet("HOME");
    m_oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(m_dir.path()));
    QDir(m_dir.path()).mkdir(QStringLiteral(".config"));
}

TempHome::~TempHome()
{
    if (m_hadHome)
        qputenv("HOME", m_oldHome);
    else
        qunsetenv("HOME");
}

AppPaths TempHome::paths() const
{
    return AppPaths::compute(templateDir(), m_dir.path());
}

void TempHome::makeDataDir() const
{
    QDir().mkpath(paths().dataDir);
}

PermissionsApply::PermissionsApply()
{
    if (::geteuid() != 0)
        return;
    if (::syscall(SYS_capget, &m_header, m_saved) != 0)
        return;
    __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
    // Only the effective bits are cleared; the permitted ones stay, which is what lets the
    // destructor raise them again. Both capabilities are numbered below 32, so they sit in the
    // first element.
    lowered[0].effective &= ~((1U << CAP_DAC_OVERRIDE) | (1U << CAP_DAC_READ_SEARCH));
    m_lowered = ::syscall(SYS_capset, &m_header, lowered) == 0;
}

PermissionsApply::~PermissionsApply()
{
    if (m_lowered)
        ::syscall(SYS_capset, &m_header, m_saved);
}

bool PermissionsApply::active() const
{
    return ::geteuid() != 0 || m_lowered;
}

QString templateDir()
{
    return QStringLiteral(VANDREL_TEMPLATE_DIR "/");
}

QString testDataDir()
{
    return QStringLiteral(VANDREL_TEST_DATA_DIR "/");
}

QString sharedDir()
{
    const QString dir = qEnvironmentVariable("VANDREL_SHARED_DIR");
    return QDir(dir).exists(QStringLiteral("fcc")) ? QDir(dir).absolutePath() + u'/' : QString();
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // On failure the macro by default returns from this function only, so the caller runs on.
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(f.write(bytes), bytes.size());
}

} // namespace vandrel::test
