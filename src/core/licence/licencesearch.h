#pragma once

#include "core/licence/service.h"

#include <QDate>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace vandrel::data {
class Connection;
class LicenceTable;
class DataModule;
} // namespace vandrel::data

namespace vandrel::licence {

// What the search window's "Details" group shows of one licence.
struct LicenceDetails
{
    QString callsign;
    QString name;          // proper case
    QString status;        // as of the day searched: "Active", "Expired", or the FCC's word
    QString licenceStatus; // the FCC's status in words: "Active", "Cancelled", "Terminated"...
    QString phone;
    QString expires;
    QString type;
    QString address; // proper case
    QString city;    // proper case
    QString state;   // upper case
    QString use;     // "GMRS" for a GMRS licence, "HAM" for an amateur one
    QString frn;
    QString issued;
    QString cancelled;        // mm/dd/yyyy, empty unless cancelled
    QString operatorClass;    // "General", "Amateur Extra"...; empty for GMRS
    QString previousCallsign; // the call sign held before this one; empty when none

    // The current row of the table (empty texts when it has none), its status said as of today
    // (see statusOn in licencestanding.h).
    static LicenceDetails of(const data::LicenceTable& table, Service service, const QDate& today);
};

// The rows a name query found, in the table's stored order. Only their row ids are held; the
// fields a results grid shows are read when asked for, so that a query matching a whole
// national table stays cheap.
class NameMatches
{
public:
    struct Row
    {
        QString name; // as stored
        QString frn;
        QString callsign;
        QString licenseid;
        QString city;          // as stored
        QString status;        // as the details say it (see statusOn in licencestanding.h)
        QString operatorClass; // in words, empty for GMRS
        QString issued;        // mm/dd/yyyy as stored
        QString expires;
        QString cancelled;
        QString previousCallsign;
    };

    NameMatches(data::Connection& conn, Service service, std::vector<std::int64_t> rowids);
    ~NameMatches();
    NameMatches(NameMatches&&) noexcept;
    NameMatches& operator=(NameMatches&&) = delete;
    NameMatches(const NameMatches&) = delete;
    NameMatches& operator=(const NameMatches&) = delete;

    Service service() const { return m_service; }
    int count() const { return static_cast<int>(m_rowids.size()); }
    const std::vector<std::int64_t>& rowids() const { return m_rowids; }
    // The day the rows' status is said as of (an active licence past its expiry date is
    // expired then); without one, the status as stored.
    void sayStatusOn(const QDate& today) { m_today = today; }
    // The row at index (0 is the first match). Throws DbError.
    Row row(int index) const;

private:
    data::Connection* m_conn;
    Service m_service;
    std::vector<std::int64_t> m_rowids;
    QDate m_today;
    mutable std::unordered_map<int, Row> m_rows;
};

// Looks licences up by part of the licensee's name, by call sign, by a call-sign pattern, and
// finds the call signs near a mistyped one.
//
// The name query matches the upper-cased name (ASCII letters only, as SQLite's upper() does)
// against "*" + text + "*" with SQLite's GLOB rules. A national table has well over a million
// rows, far too many to read from disk for every search, so the names of each table are held in
// memory from its first search on, with every call sign (about 50 bytes a row together). The copy
// is made again when the table may have changed: when the connection was closed and opened again,
// or when any row of the database was written since, through this connection or another.
class LicenceSearch
{
public:
    explicit LicenceSearch(data::DataModule& dm);
    ~LicenceSearch();
    LicenceSearch(const LicenceSearch&) = delete;
    LicenceSearch& operator=(const LicenceSearch&) = delete;

    // The rows of the service's table whose upper-cased name matches "*" + text + "*" (GLOB),
    // in stored order. The text is used as given: the caller upper-cases it. Throws DbError.
    NameMatches findNames(Service service, const QString& text);

    // The rows the same query finds through SQLite itself, reading the table from disk.
    static NameMatches findNamesBySql(data::Connection& conn, Service service, const QString& text);

    // A call sign of the licence data one slip from a typed one (see callslips.h).
    struct NearCall
    {
        QString callsign;
        int cost = 0;        // of the slip
        bool active = false; // an active licence holds it
    };
    // The call signs of the service's table one slip from the typed text (upper-cased here),
    // the cheapest slip first, an active licence before others, then in call-sign order; at
    // most limit. Throws DbError.
    std::vector<NearCall> nearCalls(Service service, const QString& typed, int limit);

    // The rows whose call sign matches the pattern as a whole ("?" one character, "*" any run;
    // upper-cased here), in call-sign order. Throws DbError.
    NameMatches findCalls(Service service, const QString& pattern);

    // Drops the names held in memory; the next search reads them again.
    void invalidate();
    // Bytes held by the in-memory names.
    std::size_t cacheBytes() const;

    struct Outcome
    {
        bool found = false;
        Service service = Service::Ham; // the table the licence shown is from
        LicenceDetails details;         // when found
        QString message;                // when not: "Callsign X NOT found."
    };
    // Chooses one of two or more name matches: returns the index picked, or -1 when none was
    // picked (the last match is taken then).
    using Picker = std::function<int(const NameMatches&)>;

    // One search with the typed text in the given service mode: the name matches first; with
    // none, the text as a call sign. A GMRS search that finds neither goes on to the amateur
    // table the same way (many GMRS operators are hams); an amateur search never looks at the
    // GMRS table. The status shown, and the one of the matches picked from, is as of today.
    // Throws DbError.
    Outcome search(Service mode, const QString& typed, const Picker& pick, const QDate& today);

private:
    class NameCache;
    data::LicenceTable& table(Service service);
    NameCache& cache(Service service);
    // The cache, read again first when the table may have changed.
    NameCache& freshCache(Service service);
    // The search in one table; false when neither a name nor the call sign is there.
    bool searchIn(Service service, const QString& text, const Picker& pick, const QDate& today,
                  Outcome& out);

    data::DataModule& m_dm;
    std::unique_ptr<NameCache> m_gen;
    std::unique_ptr<NameCache> m_hen;
};

} // namespace vandrel::licence
