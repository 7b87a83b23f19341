#pragma once

namespace vandrel {
class Prompter;
}

namespace vandrel::data {
class DataModule;
}

namespace vandrel {

// Deletes the current session with every check-in of it, after the Warning window's OK.
// Nothing is asked and nothing changes when there is no session. Returns true when the
// session was deleted (by the removeSession command). Either everything goes or nothing
// does: a failure midway is rolled back, the session stays current and the store's text is
// thrown as a DbError.
bool deleteSession(data::DataModule& dm, Prompter& prompter);

} // namespace vandrel
