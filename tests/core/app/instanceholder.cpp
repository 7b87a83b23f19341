// Takes the instance lock of a data directory, says what happened on standard output
// ("acquired", "held" or "unavailable"), and keeps the lock until standard input closes.
// Usage: instanceholder <data directory ending in />
#include "core/app/instancelock.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: instanceholder <data directory>\n");
        return 2;
    }
    vandrel::InstanceLock lock(QString::fromLocal8Bit(argv[1]));
    switch (lock.acquire()) {
    case vandrel::InstanceLock::Result::Acquired:
        std::puts("acquired");
        break;
    case vandrel::InstanceLock::Result::HeldByOther:
        std::puts("held");
        break;
    case vandrel::InstanceLock::Result::Unavailable:
        std::puts("unavailable");
        break;
    }
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}
