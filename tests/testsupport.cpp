/*
 * Swaps the process-wide HOME for a temporary folder and back, so overlapping TempHome objects
 * must be destroyed in reverse order.
 */
#include "testsupport.h"

#include <QDir>
#include <QtGlobal>

namespace vandrel::test {

TempHome::TempHome()
{
    // Kept apart from the value because qgetenv returns an empty array for both an unset and an
    // empty HOME.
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
    // The fcc subfolder decides; /srv/shared yields /srv/shared/, ready for appending a name.
    return QDir(dir).exists(QStringLiteral("fcc")) ? QDir(dir).absolutePath() + u'/' : QString();
}

} // namespace vandrel::test
