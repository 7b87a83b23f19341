// Makes (or finds cached) the big installation the benchmarks run on, and prints its home
// folder, so that the program itself can be started on it: HOME=<folder> bin/vandrel.

#include "benchdata.h"
#include "core/app/errors.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Generates the big installation used by the benchmarks."));
    parser.addHelpOption();
    const QCommandLineOption dataOpt(
        QStringLiteral("data"),
        QStringLiteral("Folder of the generated installations (default /tmp/vandrel-bench-data)."),
        QStringLiteral("dir"), QStringLiteral("/tmp/vandrel-bench-data"));
    const QCommandLineOption templatesOpt(
        QStringLiteral("templates"),
        QStringLiteral("Folder of net.db1 and fcc.db1 (default: this program's folder)."),
        QStringLiteral("dir"));
    const QCommandLineOption regenerateOpt(QStringLiteral("regenerate"),
                                           QStringLiteral("Generate it even when cached."));
    parser.addOptions({dataOpt, templatesOpt, regenerateOpt});
    parser.process(app);

    const QString root = parser.value(dataOpt);
    const QString templates = parser.isSet(templatesOpt) ? parser.value(templatesOpt)
                                                         : QCoreApplication::applicationDirPath();
    try {
        if (!QDir().mkpath(root))
            throw vandrel::IoError(QStringLiteral("Unable to create ") + root);
        const QString home = vandrel::bench::ensureBigInstallation(
            root, templates, parser.isSet(regenerateOpt), out);
        out << home << Qt::endl;
        return 0;
    } catch (const vandrel::Error& e) {
        out << "bench_gendata: " << e.text() << Qt::endl;
        return 1;
    }
}
