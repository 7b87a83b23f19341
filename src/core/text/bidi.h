#pragma once

#include <QString>

namespace vandrel {

// Text from outside (a call sign, a name, a file's name) put into a message: when it holds
// right-to-left letters or marks of direction, each of its lines is wrapped in a first-strong
// isolate (U+2068 ... U+2069), so that its direction, or an override it holds, cannot reorder
// the message around it; isolate and embedding marks inside are balanced first (one that
// closes what the text did not open is dropped, one left open is closed). Left-to-right text
// is returned as it is.
QString isolated(const QString& text);

// A whole message as it is shown: on each line, marks that close what was not opened on that
// line are dropped and what is left open is closed at its end, so that a mark a text brought
// in never reaches past its line.
QString boundedBidi(const QString& message);

} // namespace vandrel
