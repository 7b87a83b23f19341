#pragma once

#include <QString>

namespace vandrel::licence {

// The two licence services: each has its own table in fcc.db and its own download directory.
enum class Service
{
    Gmrs,
    Ham
};

// Table of the service in fcc.db.
inline QString tableName(Service service)
{
    return service == Service::Gmrs ? QStringLiteral("gen") : QStringLiteral("hen");
}

// The service's download directory below dldir (which ends with "/"); ends with "/" itself.
inline QString serviceDir(const QString& dldir, Service service)
{
    return dldir + (service == Service::Gmrs ? QStringLiteral("gmrs/") : QStringLiteral("ham/"));
}

} // namespace vandrel::licence
