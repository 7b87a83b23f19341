#pragma once

#include "core/data/netstore.h"
#include "core/reports/csvexport.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace vandrel::data {
class DataModule;
}

namespace vandrel::reports {

// What the licence data says of a call sign: the licensee's name and city.
struct Licensee
{
    QString name;
    QString location;
};
// The licence look-up of the check-in entry; nothing when the call sign is unknown or the
// licence data cannot be read now.
using LicenceLookup = std::function<std::optional<Licensee>(const QString& callsign)>;
// That look-up in the data module's licence table of the service.
LicenceLookup licenceLookupOf(data::DataModule& dm, bool gmrs);

// The session a file's check-ins go to: made new, of that net and day.
struct ImportedSessionInfo
{
    QString net;
    QDate date;
    QString control;
    QString service; // "GMRS" or "HAM"
};

struct ImportRefusal
{
    int line = 0;
    QString callsign;
    QString reason;
};

struct SessionImportResult
{
    QString error;        // why no session was made; empty when one was
    data::SessionKey key; // the session made
    QStringList added;    // the call signs checked in, in file order
    QList<ImportRefusal> refused;

    // The report for the operator: how many were added, then each refused line and why.
    QString text() const;
};

// A new session with the rows as its check-ins, each through the check-in rules of the store
// (a call sign, once per session), its name and location taken from the file, else from the
// roster, else from the licence data; a station on the roster is marked as a member when the
// roster says so. The session starts at the earliest time of the rows and ends at the latest
// check-in stored; a row without a time arrives right after the stored row before it.
SessionImportResult importSession(data::NetStore& store, const ImportedSessionInfo& info,
                                  const QList<CsvCheckinRow>& rows, const LicenceLookup& licence);

} // namespace vandrel::reports
