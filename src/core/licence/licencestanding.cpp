#include "core/licence/licencestanding.h"

namespace vandrel::licence {

QString licenceStatusName(const QString& code)
{
    if (code.size() != 1)
        return code;
    switch (code.at(0).unicode()) {
    case 'A':
        return QStringLiteral("Active");
    case 'E':
        return QStringLiteral("Expired");
    case 'C':
        return QStringLiteral("Cancelled");
    case 'T':
        return QStringLiteral("Terminated");
    case 'L':
        return QStringLiteral("Pending legal status");
    case 'P':
        return QStringLiteral("Parent station cancelled");
    case 'X':
        return QStringLiteral("Termination pending");
    default:
        return code;
    }
}

QString operatorClassName(const QString& code)
{
    if (code.size() != 1)
        return code;
    switch (code.at(0).unicode()) {
    case 'N':
        return QStringLiteral("Novice");
    case 'T':
        return QStringLiteral("Technician");
    case 'P':
        return QStringLiteral("Technician Plus");
    case 'G':
        return QStringLiteral("General");
    case 'A':
        return QStringLiteral("Advanced");
    case 'E':
        return QStringLiteral("Amateur Extra");
    default:
        return code;
    }
}

QDate licenceDate(const QString& text)
{
    return text.size() == 10 ? QDate::fromString(text, QStringLiteral("MM/dd/yyyy")) : QDate();
}

} // namespace vandrel::licence
