#pragma once

#include "core/licence/service.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>
#include <optional>

namespace vandrel {

// The two service types a net or a session can carry.
using licence::kServiceGmrs;
using licence::kServiceHam;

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

// When a net meets, as far as its schedule's free text tells: the days of the week (1 = Monday
// ... 7 = Sunday; every day when the text names none, or says daily or nightly) and the time
// of day, in local time or, written with Z, UTC or GMT after it, in UTC.
struct NetSchedule
{
    QList<int> days;
    QTime time;
    bool utc = false;
};

// Reads "Tuesdays 7pm", "Mon & Thu 19:30", "Sunday 2000Z", "Nightly at 8:30 p.m.". Nothing
// when the text holds no time of day ("Second Tuesday", "As needed").
std::optional<NetSchedule> readSchedule(const QString& sced);

// Seconds from now to the schedule's meeting nearest to it, before or after.
qint64 secondsToNearestMeeting(const NetSchedule& schedule, const QDateTime& now);

// A net as the selector lists it.
struct NetListing
{
    QString name;
    QString schedule;
};

// The row of `nets` the Net Selector starts on: the net whose schedule meets within twelve
// hours of now (the nearest), else the net of the newest session (`lastUsed`), else the net
// whose schedule meets nearest to now, else the first. -1 for an empty list.
int preselectedNet(const QList<NetListing>& nets, const QString& lastUsed, const QDateTime& now);

} // namespace vandrel
