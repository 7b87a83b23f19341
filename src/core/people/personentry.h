#pragma once

#include "core/licence/service.h"

#include <QString>

namespace vandrel {
class Clock;
} // namespace vandrel

namespace vandrel::data {
class DataModule;
}

namespace vandrel {

// The licence service a call sign most likely belongs to, "HAM" or "GMRS": amateur call signs
// carry a digit as their second or third character, GMRS call signs start with four letters.
QString guessService(const QString& callsign);

// Adding people to the roster one after another, typed by hand or taken from the licence data
// of the current service. While a person is being added the roster cursor holds one new row.
class PersonEntry
{
public:
    struct Lookup
    {
        bool found = false;
        QString message; // what to tell the operator; empty when the person was stored
    };

    PersonEntry(data::DataModule& dm, const Clock& clock);

    // Starts a blank person and forgets the result of any earlier look-up.
    void start();
    // Looks the call sign up in the licence data of the given service (the one the operator
    // chose for this person, whatever the program's mode) and, when it is there, stores the
    // licensee as a new person (not a member, not ARRL).
    Lookup lookup(const QString& typed, licence::Service service);
    // Stores the person being added or changed. After a look-up nothing is pending, so the
    // licensee is never stored twice. Returns why the person cannot be stored as typed (a
    // required field empty), with the person left pending; empty when stored.
    QString save();
    // Starts the next blank person; a pending person with changes is stored first, one
    // without changes is dropped.
    void another();
    // Drops whatever is pending.
    void close();

private:
    // Leaves the roster on the person just stored, so that what is shown is what was stored
    // and a later edit changes that person and nobody else.
    void showStored(const QString& callsign, const QString& name);

    data::DataModule& m_dm;
    const Clock& m_clock;
};

} // namespace vandrel
