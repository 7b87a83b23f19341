#pragma once

#include "core/data/datamodule.h"

#include <QString>
#include <optional>

namespace vandrel::bench {

// The roster person of a Quick Search item ("CALL=Name"), as the box gives it for the item
// completed or picked: found by the call sign's binary search, then the name.
inline std::optional<data::Person> rosterPick(data::DataModule& dm, const QString& item)
{
    const qsizetype eq = item.indexOf(u'=');
    for (const data::Person& p : dm.people().withCallsign(item.left(eq)))
        if (p.name == item.mid(eq + 1))
            return p;
    return std::nullopt;
}

} // namespace vandrel::bench
