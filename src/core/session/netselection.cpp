#include "core/session/netselection.h"

#include "core/app/runstate.h"

namespace vandrel {

QString serviceTypeOfItem(int checkedItem)
{
    return checkedItem == 0 ? kServiceGmrs : kServiceHam;
}

int itemOfServiceType(const QString& servtyp)
{
    return servtyp == kServiceGmrs ? 0 : 1;
}

void selectNet(RunState& run, const NetChoice& net, int defmode)
{
    run.selectedNet = net.name;
    run.selectedController = net.controller;
    if (!net.servtyp.isEmpty()) {
        // Only the exact text counts: "gmrs" or "Gmrs" is some other service.
        run.gmrs = net.servtyp == kServiceGmrs;
        run.ham = !run.gmrs;
    } else {
        run.gmrs = defmode == 0;
        run.ham = defmode == 1;
    }
    run.dialogOutcome = 1;
}

void chooseService(RunState& run, int checkedItem)
{
    run.ham = checkedItem == 1;
    run.gmrs = !run.ham;
}

} // namespace vandrel
