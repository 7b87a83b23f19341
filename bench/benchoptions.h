#pragma once

#include "benchdata.h"

#include <QCommandLineOption>
#include <QString>

class QCommandLineParser;
class QTextStream;

namespace vandrel::bench {

// The options of the benchmarks that work on the generated installations: --data, --templates,
// --regenerate, the installation's size (--people, --sessions, --checkins-per-session,
// --licences, --gmrs-licences, --scale) and, for those that repeat their timings, --runs. The
// constructor adds them to the parser; read() takes their values once the parser has
// processed the command line.
class InstallationOptions
{
public:
    // With an empty runsHelp there is no --runs option.
    explicit InstallationOptions(QCommandLineParser& parser, const QString& runsHelp = {},
                                 int defaultRuns = 0);

    // False, with the reason written to out, when --runs is not a number of at least minRuns
    // or a size is not a positive number.
    bool read(const QCommandLineParser& parser, QTextStream& out, int minRuns = 1);

    // The generated installation of the chosen size (see ensureBigInstallation).
    QString ensureInstallation(QTextStream& log) const
    {
        return ensureBigInstallation(root, templates, regenerate, log, volume);
    }

    int runs = 0;
    QString root;      // the folder of the generated installations
    QString templates; // the folder of net.db1 and fcc.db1, ending in "/"
    bool regenerate = false;
    Volume volume;

private:
    bool m_hasRuns;
    QCommandLineOption m_runs;
    QCommandLineOption m_data;
    QCommandLineOption m_templates;
    QCommandLineOption m_regenerate;
    QCommandLineOption m_people;
    QCommandLineOption m_sessions;
    QCommandLineOption m_checkinsPerSession;
    QCommandLineOption m_licences;
    QCommandLineOption m_gmrsLicences;
    QCommandLineOption m_scale;
};

} // namespace vandrel::bench
