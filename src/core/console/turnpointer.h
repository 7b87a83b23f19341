#pragma once

#include "core/data/records.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace vandrel::console {

// Which check-in's turn it is, as the session keeps it: a check-in's call sign and arrival
// time, the same at every station and in every copy of the session (a row identifier is not).
struct TurnKey
{
    QString callsign;
    QDateTime arrived;

    bool isValid() const { return !callsign.isEmpty(); }
    bool operator==(const TurnKey&) const = default;
};

TurnKey turnKeyOf(const data::Checkin& checkin);
TurnKey turnKeyOf(const data::Session& session);
// Puts the key into the session's fields, to be stored with it.
void setTurn(data::Session& session, const TurnKey& key);

// The pointer net control moves down the check-in list (arrival order), taking each station's
// comments in turn. It holds its station by key, so rows put in or taken out elsewhere in the
// list leave it on that station; when the pointed station's row itself goes, the pointer
// moves to the row that took its place (the next one; the new last when it was last).
class TurnPointer
{
public:
    TurnPointer() = default;
    explicit TurnPointer(TurnKey key) : m_key(std::move(key)) {}

    const TurnKey& key() const { return m_key; }
    // The pointed row in rows, -1 when the turn has not begun or the list is empty. A pointer
    // whose station has gone takes the row now in its place (see above).
    int rowIn(const QList<data::Checkin>& rows);

    // Moves to the next station that has not gone Out, or to the first such station when the
    // turn has not begun. False, the pointer staying, when there is none after it.
    bool next(const QList<data::Checkin>& rows);
    // Moves to the station before, skipping those that went Out. False at the first.
    bool back(const QList<data::Checkin>& rows);
    void clear()
    {
        m_key = {};
        m_lastRow = -1;
    }

private:
    bool moveTo(const QList<data::Checkin>& rows, int row);

    TurnKey m_key;
    int m_lastRow = -1; // where the pointed row stood when last found
};

// What a screen reader hears when the turn moves: "Turn: W1AW, Hiram Maxim".
QString turnAnnouncement(const data::Checkin& checkin);

} // namespace vandrel::console
