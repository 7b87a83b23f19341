#pragma once

#include <QString>
#include <optional>

namespace vandrel {

// A GMRS licence covers the licensee's family, who check in under that call with their own
// name: "WRXZ123 = Jane" in the Quick Search box.
struct FamilyEntry
{
    QString callsign; // as typed, trimmed
    QString name;     // as typed, its spaces made single
};

// The call sign and name of text typed as "CALL = Name" (spaces around "=" optional); nothing
// when the text holds no "=", nothing before it that could be one call sign (a call sign never
// holds a space), or no name after it.
std::optional<FamilyEntry> familyEntryOf(const QString& text);

} // namespace vandrel
