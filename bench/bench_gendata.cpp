// Makes (or finds cached) the big installation the benchmarks run on, and prints its home
// folder, so that the program itself can be started on it: HOME=<folder> bin/vandrel.

#include "benchdata.h"
#include "benchoptions.h"
#include "core/app/errors.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Generates the big installation used by the benchmarks."));
    parser.addHelpOption();
    vandrel::bench::InstallationOptions options(parser);
    parser.process(app);
    if (!options.read(parser, out))
        return 1;
    try {
        const QString home = options.ensureInstallation(out);
        out << home << Qt::endl;
        return 0;
    } catch (const vandrel::Error& e) {
        out << "bench_gendata: " << e.text() << Qt::endl;
        return 1;
    }
}
