#include "core/app/commandline.h"
#include "core/app/startup.h"
#include "gui/app/application.h"

#include <cstdio>

namespace {

bool write(std::FILE* stream, const QByteArray& bytes)
{
    return std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream) ==
               static_cast<std::size_t>(bytes.size()) &&
           std::fflush(stream) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    // A mode that only prints is answered before the application object exists: it needs no
    // display and touches no data directory.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (const auto done = vandrel::runCommandLine(arguments)) {
        if (!write(stdout, done->out)) {
            // A pipe closed early, a full disk: the SQL must not look complete.
            write(stderr, "vandrel: the output could not be written\n");
            return vandrel::ExitCannotStart;
        }
        write(stderr, done->err);
        return done->exitCode;
    }

    vandrel::gui::Application app(argc, argv);
    return app.run();
}
