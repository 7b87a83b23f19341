/*
 * Splits typed text at its first "=" into a call and a name: "WRXZ123 = Jane = Doe" gives
 * "WRXZ123" and "Jane = Doe".
 */
#include "core/session/familyentry.h"

namespace vandrel {

std::optional<FamilyEntry> familyEntryOf(const QString& text)
{
    const qsizetype eq = text.indexOf(u'=');
    if (eq < 0)
        return std::nullopt;
    const QString call = text.left(eq).trimmed();
    const QString name = text.mid(eq + 1).simplified();
    if (call.isEmpty() || name.isEmpty())
        return std::nullopt;
    for (const QChar c : call)
        if (c.isSpace())
            return std::nullopt;
    return FamilyEntry{call, name};
}

} // namespace vandrel
