#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <optional>

namespace vandrel::data {
class Connection;
class NetStore;
struct Session;
struct Checkin;
} // namespace vandrel::data

namespace vandrel::reports {

// One check-in as the club's reports and figures read it.
struct CheckinRecord
{
    QString callsign;
    QString name;
    QString location;
    QDateTime arrived;
    bool traffic = false;
    bool checkOnly = false;
};

// One session with its check-ins in arrival order. The end is invalid while no end time is
// stored.
struct SessionRecord
{
    QString id;
    QString net;
    QString control; // the Net Control text as typed: a name, a call sign, or both
    QDate date;
    QTime start;
    QTime end;
    QList<CheckinRecord> checkins;
};

// Every session of a net database with its check-ins (of the named nets only, when nets is not
// empty), read in one pass over each table. Sessions whose date cannot be read, and
// check-ins of no stored session, are left out. Arrival stamps are the station's wall-clock
// times as stored, in a QDateTime without a time zone (Qt::UTC).
QList<SessionRecord> readSessionRecords(data::Connection& netDb, const QStringList& nets = {});
// One session by its key, or nothing when it is not stored.
std::optional<SessionRecord> readSessionRecord(data::Connection& netDb, const QString& id,
                                               const QString& dateText);

// A session as the net store reads it (from net.db or the shared database), with its
// check-ins put in arrival order.
SessionRecord sessionRecordOf(const data::Session& session, const QList<data::Checkin>& checkins);
// Every stored session with its check-ins, through the store, newest first; check-ins of no
// stored session are left out. Throws DbError.
QList<SessionRecord> sessionRecordsOf(data::NetStore& store);

// How long a session ran, in minutes; a negative value when it has no end time. An end
// before the start means the net ran past midnight.
int sessionMinutes(const QTime& start, const QTime& end);

} // namespace vandrel::reports
