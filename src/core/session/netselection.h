#pragma once

#include <QString>

namespace vandrel {

struct RunState;

// The two service types a net or a session can carry.
inline const QString kServiceGmrs = QStringLiteral("GMRS");
inline const QString kServiceHam = QStringLiteral("HAM");

// The "GMRS" / "HAM" radio groups: the first item means GMRS, every other state (the second
// item, or nothing chosen) means HAM.
QString serviceTypeOfItem(int checkedItem);
// The item a stored service type selects: the first only for exactly "GMRS".
int itemOfServiceType(const QString& servtyp);

// The values of the net row the operator picked.
struct NetChoice
{
    QString name;
    QString controller;
    QString servtyp;
};

// What "Select" hands to the new-session workflow: the net's name and controller, and the
// service mode from its service type, or from the default mode when the net has none
// (0 GMRS, 1 HAM, anything else neither). The dialog outcome becomes 1.
void selectNet(RunState& run, const NetChoice& net, int defmode);

// The service-type chooser's answer: HAM when its second item is selected, else GMRS.
void chooseService(RunState& run, int checkedItem);

} // namespace vandrel
