/*
 * Checks in a table of typed rows in one go. The batch is examined as a whole first: without a
 * session, or with one unusable row, nothing is stored. After that each row goes to CheckinEntry
 * on its own, and its result is sorted into the count of stored rows, the list of duplicates or
 * the rows still unsettled. A failure at that point does not undo the rows before it. Rows without
 * a call sign are passed over throughout.
 */
#include "core/people/quickadd.h"

#include "core/app/clock.h"
#include "core/app/runstate.h"
#include "core/data/datamodule.h"
#include "core/session/checkinentry.h"
#include "core/text/bidi.h"
#include "core/text/callsign.h"
#include "core/text/texthelpers.h"

#include <algorithm>

namespace vandrel {

namespace {

namespace cf = data::field::checkins;

// A cell holding only spaces is as empty as one never typed into.
QString callOf(const QuickAdd::Row& row)
{
    return uppercase(row.callsign.trimmed());
}

} // namespace

QuickAdd::QuickAdd(data::DataModule& dm, const RunState& run, const Clock& clock)
    : m_dm(dm), m_run(run), m_clock(clock)
{}

// Returns the first problem found, or an empty text when the whole batch may go ahead. It stores
// nothing, which is what lets its messages say that nothing was added.
QString QuickAdd::problem(const QList<Row>& rows) const
{
    const QList<data::FieldDef> fields = data::checkinFields();
    // The name has to be one of the fields in checkinFields(), because the search result is used
    // directly.
    const auto fieldOf = [&fields](const QString& name) -> const data::FieldDef& {
        return *std::find_if(fields.cbegin(), fields.cend(),
                             [&name](const data::FieldDef& def) { return def.name == name; });
    };
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Row& row = rows.at(i);
        if (callOf(row).isEmpty())
            continue;
        const QList<std::pair<QString, QString>> cells{{cf::callsign, callOf(row)},
                                                       {cf::name, propercase(row.name)},
                                                       {cf::location, propercase(row.location)}};
        for (const auto& [field, text] : cells) {
            const data::FieldDef& def = fieldOf(field);
            // Lengths come before the call sign rules, so an overlong call sign is reported as too
            // long. Row numbers count from 1 and include empty rows: with the first row empty, a
            // problem in the next one reads "Row 2".
            if (data::exceedsLength(def, text))
                return QStringLiteral("Row ") + QString::number(i + 1) + QStringLiteral(": ") +
                       def.caption + QStringLiteral(" \"") + text +
                       QStringLiteral("\" is longer than ") + QString::number(def.length) +
                       QStringLiteral(" characters. Nothing was added.");
        }
        if (QString why = callsignRefusal(callOf(row)); !why.isEmpty())
            return QStringLiteral("Row ") + QString::number(i + 1) + QStringLiteral(": ") + why +
                   QStringLiteral(" Nothing was added.");
    }
    return {};
}

QuickAdd::Outcome QuickAdd::addAll(const QList<Row>& rows)
{
    bool any = false;
    for (const Row& row : rows)
        any = any || !callOf(row).isEmpty();
    // An empty table returns before the session is looked at, so it gives no message even when
    // there is no session.
    if (!any)
        return {};
    CheckinEntry entry(m_dm, m_run, m_clock);
    if (!entry.hasSession())
        return {0,
                QStringLiteral("There is no session to check in to. Press New Session first."),
                {},
                false};
    if (const QString why = problem(rows); !why.isEmpty())
        return {0, why, {}, false};

    Outcome outcome;
    // Set only once the batch has passed, so a caller can tell a refused batch from one whose rows
    // were tried.
    outcome.checked = true;
    QStringList duplicates;
    QStringList said;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Row& row = rows.at(i);
        if (callOf(row).isEmpty())
            continue;
        // The row goes in as typed, not in the form problem() measured. Only the exact text "1"
        // marks a member.
        const CheckinEntry::Outcome line =
            entry.addLine(row.callsign, row.name, row.location, row.member == QLatin1String("1"));
        switch (line.result) {
        case CheckinEntry::Result::Added:
            ++outcome.stored;
            break;
        // These rows are stored like any other, but the operator has something to read about them.
        case CheckinEntry::Result::AddedNewUser:
        case CheckinEntry::Result::AddedNotOnRoster:
            ++outcome.stored;
            said << line.message;
            break;
        // A duplicate counts as neither stored nor unsettled; the call signs are gathered for one
        // shared line.
        case CheckinEntry::Result::Duplicate:
            duplicates << isolated(line.callsign);
            break;
        case CheckinEntry::Result::NotFound:
        case CheckinEntry::Result::NotLookedUp:
        case CheckinEntry::Result::NoSession:
        case CheckinEntry::Result::NotACallsign:
        case CheckinEntry::Result::Refused:
        case CheckinEntry::Result::Failed:
        case CheckinEntry::Result::Nothing:
            // The index counts from 0 in the caller's list, empty rows included. If three rows end
            // as added, duplicate and failed, one is stored and the unsettled list holds 2.
            outcome.unsettled << int(i);
            said << line.message;
            break;
        }
    }
    // Put in front of the other messages, whichever row the duplicates came from.
    if (!duplicates.isEmpty())
        said.prepend(QStringLiteral("Duplicate entry ignored: ") +
                     duplicates.join(QStringLiteral(", ")) + u'.');
    outcome.message = said.join(u'\n');
    return outcome;
}

} // namespace vandrel
