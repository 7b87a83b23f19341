/*
 * Defines the shared command line options of the benchmarks that work on generated installations
 * and turns their values into plain fields. The constructor registers the options with a parser,
 * which must then process the command line before read() is called. read() checks the numbers,
 * fills in the folders and sizes, and returns false after writing a reason when a number is
 * unusable. The fields it sets are what ensureInstallation() passes on, so that call belongs after
 * a successful read().
 */
#include "benchoptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

namespace vandrel::bench {

// The help texts take their default sizes from a fresh Volume, so they follow the struct when its
// numbers change. m_runs is built even when runsHelp is empty, but is then not added to the
// parser.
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
                   QStringLiteral("Generate the big installation again, even when it is cached.")),
      m_people(QStringLiteral("people"),
               QStringLiteral("People on the roster (default %1).").arg(Volume().members),
               QStringLiteral("n")),
      m_sessions(QStringLiteral("sessions"),
                 QStringLiteral("Sessions in the history (default %1).").arg(Volume().sessions),
                 QStringLiteral("n")),
      m_checkinsPerSession(QStringLiteral("checkins-per-session"),
                           QStringLiteral("Check-ins of each session (default %1).")
                               .arg(Volume().checkinsPerSession),
                           QStringLiteral("n")),
      m_licences(QStringLiteral("licences"),
                 QStringLiteral("Amateur licence rows (default %1).").arg(Volume().amateurLicences),
                 QStringLiteral("n")),
      m_gmrsLicences(QStringLiteral("gmrs-licences"),
                     QStringLiteral("GMRS licence rows (default %1).").arg(Volume().gmrsLicences),
                     QStringLiteral("n")),
      m_scale(QStringLiteral("scale"),
              QStringLiteral("A club this many times larger: people and sessions multiplied, "
                             "after the sizes given (default 1)."),
              QStringLiteral("k"), QStringLiteral("1"))
{
    if (m_hasRuns)
        parser.addOption(m_runs);
    parser.addOptions({m_data, m_templates, m_regenerate, m_people, m_sessions,
                       m_checkinsPerSession, m_licences, m_gmrsLicences, m_scale});
}

bool InstallationOptions::read(const QCommandLineParser& parser, QTextStream& out, int minRuns)
{
    // Without a registered --runs there is nothing to ask the parser for, and runs keeps its
    // value.
    if (m_hasRuns) {
        bool ok = false;
        // When the option is absent, value() gives the default text, so the default has to pass
        // the minimum as well.
        runs = parser.value(m_runs).toInt(&ok);
        if (!ok || runs < minRuns) {
            out << "--runs needs a number of at least " << minRuns << Qt::endl;
            return false;
        }
    }
    root = parser.value(m_data);
    templates = parser.isSet(m_templates) ? parser.value(m_templates)
                                          : QCoreApplication::applicationDirPath();
    if (!templates.endsWith(u'/'))
        templates += u'/';
    regenerate = parser.isSet(m_regenerate);

    bool sizesOk = true;
    // An absent option leaves the value it was given. Failures collect in sizesOk, so one message
    // covers all the sizes.
    const auto size = [&](const QCommandLineOption& option, int& value) {
        if (!parser.isSet(option))
            return;
        bool ok = false;
        value = parser.value(option).toInt(&ok);
        sizesOk = sizesOk && ok && value > 0;
    };
    // Starts again from the defaults, so sizes from an earlier read() do not carry over.
    volume = Volume();
    int scale = 1;
    size(m_people, volume.members);
    size(m_sessions, volume.sessions);
    size(m_checkinsPerSession, volume.checkinsPerSession);
    size(m_licences, volume.amateurLicences);
    size(m_gmrsLicences, volume.gmrsLicences);
    size(m_scale, scale);
    if (!sizesOk) {
        out << "--people, --sessions, --checkins-per-session, --licences, --gmrs-licences and "
               "--scale need a number of at least 1"
            << Qt::endl;
        return false;
    }
    // Scaling comes last and applies to given and default sizes alike: --people 200 --scale 3
    // makes 600 people and 30000 sessions. Check-ins per session and licence rows stay as they
    // are.
    volume.members *= scale;
    volume.sessions *= scale;
    return true;
}

} // namespace vandrel::bench
