#pragma once

#include "core/data/netstore.h"
#include "core/licence/service.h"

#include <QString>

namespace vandrel::data {
class DataModule;
}

namespace vandrel {

// The licence service a call sign most likely belongs to, "HAM" or "GMRS": amateur call signs
// carry a digit as their second or third character, GMRS call signs start with four letters.
QString guessService(const QString& callsign);

// Adding people to the roster one after another, typed by hand or taken from the licence data
// of the service chosen, through the store's commands. The entry knows the person shown: a
// blank new one, or the one last stored, whose key a later Save changes. What the window
// shows as stored is what the store announced; a refused or failed save stores nothing and
// leaves what was typed to the window.
class PersonEntry
{
public:
    struct Lookup
    {
        bool found = false;
        QString message; // what to tell the operator; empty when the person was stored
    };

    explicit PersonEntry(data::DataModule& dm);

    // Starts a blank person and forgets the result of any earlier look-up.
    void start();
    // Shows a stored person, whose key the next Save changes.
    void edit(const data::Person& person) { m_shown = person; }
    // Looks the typed call sign up in the licence data of the given service (the one the
    // operator chose for this person, whatever the program's mode) and, when it is there,
    // stores the licensee as a new person (not a member, not ARRL; a handle typed is kept),
    // who is then the person shown.
    Lookup lookup(const data::Person& typed, licence::Service service);
    // Stores the person as typed: a new one, or the changes to the person shown. A stored
    // person with nothing changed is not stored again (Unchanged).
    data::Outcome save(const data::Person& typed);
    // Stores a tick of Current or ARRL at once, on the stored person shown (nothing else of
    // what is typed); Unchanged for a person not stored yet, whose tick waits for Save.
    data::Outcome tick(bool current, bool arrl);
    // Starts the next blank person; what was typed since the last store is stored first, and
    // when that is refused the person typed stays (the outcome says why).
    data::Outcome another(const data::Person& typed);

    const data::Person& shown() const { return m_shown; }

private:
    // The person shown with what the window holds put over it.
    data::Person withTyped(const data::Person& typed) const;
    // Takes the stored row as the store announced it.
    void showStored(const data::Outcome& o);

    data::DataModule& m_dm;
    data::Person m_shown;
};

} // namespace vandrel
