/*
 * Keeps track of whose turn it is in a check-in list that may change between calls. The pointer
 * stores a key and, as a hint, the row where that key was last found; rowIn brings the two
 * together again for the list it is given. next and back start from rowIn, so they can be called
 * after rows came or went.
 */
#include "core/console/turnpointer.h"

#include "core/text/bidi.h"

namespace vandrel::console {

using data::Checkin;
using data::StationStatus;

namespace {

bool matches(const Checkin& c, const TurnKey& key)
{
    // The arrival time tells apart two rows with the same call sign.
    return c.arrived == key.arrived && c.callsign.compare(key.callsign, Qt::CaseInsensitive) == 0;
}

} // namespace

TurnKey turnKeyOf(const Checkin& checkin)
{
    return {checkin.callsign, checkin.arrived};
}

TurnKey turnKeyOf(const data::Session& session)
{
    // A session with an empty turn call sign gives an invalid key, which rowIn answers with -1.
    return {session.turnCallsign, session.turnArrived};
}

void setTurn(data::Session& session, const TurnKey& key)
{
    session.turnCallsign = key.callsign;
    session.turnArrived = key.arrived;
}

int TurnPointer::rowIn(const QList<Checkin>& rows)
{
    if (!m_key.isValid() || rows.isEmpty())
        return -1;
    // The row where it was found last is the likely place; a search only when it moved.
    if (m_lastRow >= 0 && m_lastRow < rows.size() && matches(rows[m_lastRow], m_key))
        return m_lastRow;
    for (int i = 0; i < rows.size(); ++i)
        if (matches(rows[i], m_key)) {
            m_lastRow = i;
            return i;
        }
    // The pointed station's row is gone: the one now standing where it stood has the turn.
    if (m_lastRow < 0)
        return -1;
    // With the last of 5 rows gone, the old row 4 is capped to 3, the new last one.
    const int row = std::min(m_lastRow, static_cast<int>(rows.size()) - 1);
    moveTo(rows, row);
    return row;
}

bool TurnPointer::moveTo(const QList<Checkin>& rows, int row)
{
    if (row < 0 || row >= rows.size())
        return false;
    m_key = turnKeyOf(rows[row]);
    m_lastRow = row;
    return true;
}

bool TurnPointer::next(const QList<Checkin>& rows)
{
    // Before the turn has begun rowIn gives -1, so the search starts at row 0.
    for (int i = rowIn(rows) + 1; i < rows.size(); ++i)
        if (rows[i].status != StationStatus::Out)
            return moveTo(rows, i);
    return false;
}

bool TurnPointer::back(const QList<Checkin>& rows)
{
    // From -1 or row 0 the loop doesn't run and the result is false.
    for (int i = rowIn(rows) - 1; i >= 0; --i)
        if (rows[i].status != StationStatus::Out)
            return moveTo(rows, i);
    return false;
}

QString turnAnnouncement(const Checkin& checkin)
{
    QString text = QStringLiteral("Turn: ") + isolated(checkin.callsign);
    if (!checkin.name.isEmpty())
        text += QStringLiteral(", ") + isolated(checkin.name);
    return text;
}

} // namespace vandrel::console
