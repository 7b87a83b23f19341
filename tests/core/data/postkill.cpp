// Stores one roster row through a table cursor and dies by SIGKILL the moment post() returns,
// so a test can show that a stored row does not depend on a clean exit.
// Usage: postkill <database> <callsign>
#include "core/data/sqlite.h"
#include "core/data/tablecursor.h"
#include "netdbfixture.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: postkill <database> <callsign>\n");
        return 2;
    }
    vandrel::data::Connection conn;
    conn.openExisting(QString::fromLocal8Bit(argv[1]), QStringLiteral("members"));
    vandrel::data::TableCursor members(QStringLiteral("members"), vandrel::data::memberFields(),
                                       {{QStringLiteral("callsign")}});
    members.setConnection(&conn);
    members.open();
    members.append();
    members.setValue(QStringLiteral("callsign"), QString::fromLocal8Bit(argv[2]));
    members.setValue(QStringLiteral("Name"), QStringLiteral("Killed Right After"));
    members.post();
    std::raise(SIGKILL);
    return 0;
}
