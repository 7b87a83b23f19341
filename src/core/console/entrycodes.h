#pragma once

#include <QString>

namespace vandrel::console {

// What the operator said of a station in the same line as its call sign, after a space (a call
// sign never holds one): "W1AW t s ; for the EC".
struct EntryCodes
{
    bool traffic = false;   // t
    bool checkOnly = false; // c
    bool shortTime = false; // s
    QString relayedBy;      // r CALL, upper case
    QString remark;         // ; text, to the end of the line

    bool isEmpty() const
    {
        return !traffic && !checkOnly && !shortTime && relayedBy.isEmpty() && remark.isEmpty();
    }
    bool operator==(const EntryCodes&) const = default;
};

// A Quick Search line split into what is checked in and the codes after it.
struct ParsedEntry
{
    // The call sign or roster item as typed, without the codes; the whole text when it holds
    // none. A family entry ("CALL = Name") keeps its name, which may hold spaces and single
    // letters: such an entry takes a remark only.
    QString entry;
    EntryCodes codes;
    // Why the line cannot be checked in, naming the code at fault; empty when it can. Nothing
    // is to be stored then.
    QString refusal;

    bool refused() const { return !refusal.isEmpty(); }
};

// Splits a Quick Search line. The codes are t (traffic), c (check only), s (short time),
// r CALL (relayed by CALL) and ; text (a remark), in any order and letter case, each a word of
// its own; a ';' ends the codes and what follows it is the remark. A code that is not known,
// an r without a call sign after it, or an r followed by what is no call sign refuses the
// whole line.
ParsedEntry parseEntry(const QString& line);

// The codes as the hint and the help list them.
QString entryCodesHelp();

} // namespace vandrel::console
