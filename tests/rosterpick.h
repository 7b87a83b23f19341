#pragma once

#include "core/data/datamodule.h"

#include <QString>
#include <optional>

namespace vandrel::test {

// The roster person of a Quick Search item ("CALL=Name", letter case ignored), as the box
// gives it with the item picked or completed; none when no item is that text.
inline std::optional<data::Person> rosterPick(data::DataModule& dm, const QString& item)
{
    const data::PeopleModel& people = dm.people();
    for (int row = 0; row < people.rowCount(); ++row) // a test's roster: a handful of people
        if (people.index(row, 0)
                .data(data::PeopleModel::SearchRole)
                .toString()
                .compare(item, Qt::CaseInsensitive) == 0)
            return people.personAt(row);
    return std::nullopt;
}

} // namespace vandrel::test
