#pragma once

#include <QCommandLineOption>
#include <QString>

class QCommandLineParser;
class QTextStream;

namespace vandrel::bench {

// The options of the benchmarks that work on the generated installations: --data, --templates,
// --regenerate and, for those that repeat their timings, --runs. The constructor adds them to
// the parser; read() takes their values once the parser has processed the command line.
class InstallationOptions
{
public:
    // With an empty runsHelp there is no --runs option.
    explicit InstallationOptions(QCommandLineParser& parser, const QString& runsHelp = {},
                                 int defaultRuns = 0);

    // False, with the reason written to out, when --runs is not a number of at least minRuns.
    bool read(const QCommandLineParser& parser, QTextStream& out, int minRuns = 1);

    int runs = 0;
    QString root;      // the folder of the generated installations
    QString templates; // the folder of net.db1 and fcc.db1, ending in "/"
    bool regenerate = false;

private:
    bool m_hasRuns;
    QCommandLineOption m_runs;
    QCommandLineOption m_data;
    QCommandLineOption m_templates;
    QCommandLineOption m_regenerate;
};

} // namespace vandrel::bench
