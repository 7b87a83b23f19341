/*
 * Defines the command line options that benchmarks share and turns their parsed values into plain
 * fields. The constructor registers the options, the caller then has the parser process the
 * command line, and read() checks and copies the results. Both steps consult m_hasRuns, so --runs
 * is registered and read together or not at all.
 */
#include "benchoptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

namespace vandrel::bench {

InstallationOptions::InstallationOptions(QCommandLineParser& parser, const QString& runsHelp,
                                         int defaultRuns)
    : m_hasRuns(!runsHelp.isEmpty()),
      m_runs(QStringLiteral("runs"), runsHelp + QStringLiteral(" (default %1).").arg(defaultRuns),
             QStringLiteral("n"), QString::number(defaultRuns)),
      m_data(QStringLiteral("data"),
             QStringLiteral("Folder of the generated installations (default "
                            "/tmp/vandrel-bench-data)."),
             QStringLiteral("dir"), QStringLiteral("/tmp/vandrel-bench-data")),
      m_templates(QStringLiteral("templates"),
                  QStringLiteral("Folder of net.db1 and fcc.db1 (default: this program's folder)."),
                  QStringLiteral("dir")),
      m_regenerate(QStringLiteral("regenerate"),
                   QStringLiteral("Generate the big installation again, even when it is cached."))
{
    if (m_hasRuns)
        parser.addOption(m_runs);
    parser.addOptions({m_data, m_templates, m_regenerate});
}

bool InstallationOptions::read(const QCommandLineParser& parser, QTextStream& out, int minRuns)
{
    if (m_hasRuns) {
        bool ok = false;
        runs = parser.value(m_runs).toInt(&ok);
        // The default passes through this check too, so a defaultRuns below minRuns fails even
        // when --runs is not given.
        if (!ok || runs < minRuns) {
            out << "--runs needs a number of at least " << minRuns << Qt::endl;
            return false;
        }
    }
    root = parser.value(m_data);
    templates = parser.isSet(m_templates) ? parser.value(m_templates)
                                          : QCoreApplication::applicationDirPath();
    // File names can then be appended directly; root is kept exactly as given.
    if (!templates.endsWith(u'/'))
        templates += u'/';
    regenerate = parser.isSet(m_regenerate);
    return true;
}

} // namespace vandrel::bench
