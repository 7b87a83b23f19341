#pragma once

#include "core/data/rowstore.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantList>
#include <optional>

namespace vandrel::data {

// The identifier of a stored row in its store; 0 for a row not stored yet.
using RowId = qint64;

// A session's key: its identifier is unique only within its date.
struct SessionKey
{
    QString id;
    QString date; // as sessions store it, MM/dd/yyyy

    bool operator==(const SessionKey&) const = default;
    bool isValid() const { return !id.isEmpty(); }
};

// How a checked-in station stands in the net: in (the default), there for a short time only,
// gone (Out, with the time it left), back after it had been heard (Recheck, with the time of
// each return), or relayed in by another station.
enum class StationStatus
{
    In,
    ShortTime,
    Out,
    Recheck,
    Relay
};

// How urgent a check-in's traffic is, least urgent first.
enum class Precedence
{
    Routine,
    Welfare,
    Priority,
    Emergency
};

// The names of statuses and precedences, as the console shows them and the tables store them
// ("In", "Short time", "Out", "Recheck", "Relay"; "Routine", "Welfare", "Priority",
// "Emergency"), and back, letter case ignored; nothing for a text that names none.
QString statusName(StationStatus status);
std::optional<StationStatus> statusFromName(const QString& name);
QString precedenceName(Precedence precedence);
std::optional<Precedence> precedenceFromName(const QString& name);

// The rows of net.db's four tables, typed. Texts are as the tables store them; a null stamp
// is an invalid QDateTime, a never-set flag false.
struct Person
{
    RowId rowid = 0;
    QString callsign;
    QString name;
    QString location;
    bool current = false;
    QString phone;
    QString handle;
    QDateTime modified;
    bool arrl = false;

    bool operator==(const Person&) const = default;
};

struct Net
{
    RowId rowid = 0;
    QString name;
    QString schedule;
    QString purpose;
    QString script;
    QString controller;
    QString service; // "GMRS" or "HAM"
    // Who is a regular: heard in at least regularPercent percent of the net's last
    // regularSessions sessions.
    int regularSessions = DefaultRegularSessions;
    int regularPercent = DefaultRegularPercent;

    static constexpr int DefaultRegularSessions = 8;
    static constexpr int DefaultRegularPercent = 50;
    bool operator==(const Net&) const = default;
};

struct Session
{
    RowId rowid = 0;
    QString id;
    QString date;      // MM/dd/yyyy
    QString startTime; // H:mm
    QString endTime;   // empty while the session runs
    QString control;
    QString netName;
    QDateTime modified;
    QString service;
    QDateTime changed; // when last stored; invalid in a row not stored since it came in
    // The check-in whose turn it is (see core/console/turnpointer.h): its call sign and arrival
    // time, which stay the same at every station and in every copy of the session; empty when
    // the turn has not begun.
    QString turnCallsign;
    QDateTime turnArrived;

    SessionKey key() const { return {id, date}; }
    bool ended() const { return !endTime.trimmed().isEmpty(); }
    bool operator==(const Session&) const = default;
};

struct Checkin
{
    RowId rowid = 0;
    QString callsign;
    QString name;
    QString location;
    QString date; // the session's date
    bool member = false;
    QString session; // the session's identifier
    bool checkOnly = false;
    bool traffic = false;
    QDateTime arrived;
    QDateTime changed; // when last stored; invalid in a row not stored since it came in
    // Net control's console (core/console): how the station stands, what it said, and its
    // traffic (traffic above says it has some).
    StationStatus status = StationStatus::In;
    QDateTime left;            // when it went Out last; invalid when it never did
    QList<QDateTime> rechecks; // each return, oldest first
    QString relayedBy;         // the call sign of the station that relayed it in
    QString remarks;
    Precedence precedence = Precedence::Routine;
    QString destination;  // where its traffic goes
    bool handled = false; // its traffic was taken

    SessionKey sessionKey() const { return {session, date}; }
    bool operator==(const Checkin&) const = default;
};

// Each record as the values of its table's fields, in the order of memberFields(),
// netFields(), sessionFields() and checkinFields(), and back from a stored row.
QVariantList valuesOf(const Person& p);
QVariantList valuesOf(const Net& n);
QVariantList valuesOf(const Session& s);
QVariantList valuesOf(const Checkin& c);
Person personFrom(const StoredRow& row);
Net netFrom(const StoredRow& row);
Session sessionFrom(const StoredRow& row);
Checkin checkinFrom(const StoredRow& row);

// What a store refuses of a row before writing it: a required field without a value, or a
// text longer than its field. Empty when the row may be stored.
QString rowProblem(const QList<FieldDef>& fields, const QVariantList& values);

// Why a row read from elsewhere (another station's, or one written past the program) holds
// what cannot be a call sign in a call-sign field, naming it; empty when every call sign in it
// is one.
QString callsignProblem(const QList<FieldDef>& fields, const QVariantList& values);

} // namespace vandrel::data
