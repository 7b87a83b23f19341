#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace vandrel::licence {

// The two licence services: each has its own table in fcc.db and its own download directory.
enum class Service
{
    Gmrs,
    Ham
};

// How nets, sessions and settings files store the service: "GMRS" or "HAM".
inline const QString kServiceGmrs = QStringLiteral("GMRS");
inline const QString kServiceHam = QStringLiteral("HAM");

inline QString serviceText(Service service)
{
    return service == Service::Gmrs ? kServiceGmrs : kServiceHam;
}

// The service of a stored net's or session's text: exactly "GMRS" is GMRS, any other text
// HAM, as they have always been read.
inline Service serviceOfText(QStringView text)
{
    return text == kServiceGmrs ? Service::Gmrs : Service::Ham;
}

// The service a text names exactly, or nothing (for a file whose every word must mean one).
inline std::optional<Service> parseService(QStringView text)
{
    if (text == kServiceGmrs)
        return Service::Gmrs;
    if (text == kServiceHam)
        return Service::Ham;
    return std::nullopt;
}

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
