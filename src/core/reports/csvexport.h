#pragma once

#include "core/reports/netstatistics.h"
#include "core/reports/sessionrecords.h"

#include <QList>
#include <QString>
#include <QTime>

namespace vandrel::data {
class Connection;
struct Person;
} // namespace vandrel::data

namespace vandrel::reports {

// The three CSV files a club asks for, each with a header row (RFC 4180, CRLF line ends).
QString sessionCheckinsCsv(const SessionRecord& session);
// The check-ins of every session the query takes, session by session, oldest first.
QString checkinsCsv(const QList<SessionRecord>& history, const StatisticsQuery& query);
// One line per session of the query's nets and dates, oldest first, with its counts.
QString sessionsCsv(const QList<SessionRecord>& history, const StatisticsQuery& query);
// Every person of the roster, by call sign.
QString rosterCsv(data::Connection& netDb);
// The same from the people as the net store reads them (net.db or the shared database), in
// their order.
QString rosterCsv(const QList<data::Person>& people);

// Writes the text as UTF-8 with a byte-order mark, which spreadsheets take as the sign of
// UTF-8; the file is replaced whole or not at all. Throws IoError naming the file.
void writeCsvFile(const QString& path, const QString& csv);

// A check-in read from a CSV file of another logger or typed from paper.
struct CsvCheckinRow
{
    int line = 0; // in the file, from 1, for the report of what was refused
    QString callsign;
    QString name;
    QString location;
    QTime time;             // invalid when the file has no time column or this row no readable time
    bool traffic = false;   // "Yes", "True", "X" or "1" in a traffic column ("Traffic", "QTC")
    bool checkOnly = false; // the same in a check-only column ("Chk Only", "Check Only")
};

struct CsvCheckinRows
{
    QList<CsvCheckinRow> rows;
    QString error; // empty when the file could be read
};

// The check-ins of a CSV text whose first record names the columns. The call sign column is
// needed ("Call", "Callsign", "Call Sign" ...); name, location ("QTH", "City" ...) and time
// ("Time", "Arrived" ...), traffic and check-only are taken when present. Headers are matched
// without regard to case, spaces or punctuation.
CsvCheckinRows checkinRowsFromCsv(QStringView text);

} // namespace vandrel::reports
