#pragma once

#include "core/licence/service.h"

#include <QString>
#include <optional>

namespace vandrel {

// The two service types a net or a session can carry.
inline const QString kServiceGmrs = QStringLiteral("GMRS");
inline const QString kServiceHam = QStringLiteral("HAM");

// The "GMRS" / "HAM" radio groups: the first item means GMRS, every other state (the second
// item, or nothing chosen) means HAM.
QString serviceTypeOfItem(int checkedItem);
// The item a stored service type selects: the first only for exactly "GMRS".
int itemOfServiceType(const QString& servtyp);

// The stored service type of a service, and the radio item of each.
QString serviceTypeOf(licence::Service service);
licence::Service serviceOfItem(int checkedItem);
int itemOfService(licence::Service service);

// The values of the net row the operator picked.
struct NetChoice
{
    QString name;
    QString controller;
    QString servtyp;
};

// The service mode a picked net sets: from its service type (exactly "GMRS" is GMRS, any
// other text HAM), or from the default mode when the net has none (0 GMRS, 1 HAM, anything
// else neither).
std::optional<licence::Service> serviceOfNet(const QString& servtyp, int defmode);

} // namespace vandrel
