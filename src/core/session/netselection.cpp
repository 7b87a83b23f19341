/*
 * Converts a radio service between its stored text, its radio item and its enum value, and derives
 * the service of a picked net.
 */
#include "core/session/netselection.h"

namespace vandrel {

QString serviceTypeOfItem(int checkedItem)
{
    return checkedItem == 0 ? kServiceGmrs : kServiceHam;
}

int itemOfServiceType(const QString& servtyp)
{
    return servtyp == kServiceGmrs ? 0 : 1;
}

QString serviceTypeOf(licence::Service service)
{
    return service == licence::Service::Gmrs ? kServiceGmrs : kServiceHam;
}

licence::Service serviceOfItem(int checkedItem)
{
    // With nothing chosen (-1) this gives Gmrs, while serviceTypeOfItem gives HAM, so the two are
    // interchangeable only for items 0 and 1.
    return checkedItem == 1 ? licence::Service::Ham : licence::Service::Gmrs;
}

int itemOfService(licence::Service service)
{
    return service == licence::Service::Gmrs ? 0 : 1;
}

std::optional<licence::Service> serviceOfNet(const QString& servtyp, int defmode)
{
    if (!servtyp.isEmpty()) {
        // Only the exact text counts: "gmrs" or "Gmrs" is some other service.
        return servtyp == kServiceGmrs ? licence::Service::Gmrs : licence::Service::Ham;
    }
    // The default mode counts only when the net has no service type.
    if (defmode == 0)
        return licence::Service::Gmrs;
    if (defmode == 1)
        return licence::Service::Ham;
    return std::nullopt;
}

} // namespace vandrel
