#include "core/people/quickadd.h"

#include "core/app/clock.h"
#include "core/app/runstate.h"
#include "core/data/datamodule.h"
#include "core/session/checkinentry.h"
#include "core/text/texthelpers.h"

namespace vandrel {

using data::TableCursor;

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

QString QuickAdd::problem(const QList<Row>& rows) const
{
    const TableCursor& checkins = m_dm.checkins;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Row& row = rows.at(i);
        if (callOf(row).isEmpty())
            continue;
        const QList<std::pair<QString, QString>> cells{{cf::callsign, callOf(row)},
                                                       {cf::name, propercase(row.name)},
                                                       {cf::location, propercase(row.location)}};
        for (const auto& [field, text] : cells) {
            const data::FieldDef& def = checkins.field(field);
            if (data::exceedsLength(def, text))
                return QStringLiteral("Row ") + QString::number(i + 1) + QStringLiteral(": ") +
                       def.caption + QStringLiteral(" \"") + text +
                       QStringLiteral("\" is longer than ") + QString::number(def.length) +
                       QStringLiteral(" characters. Nothing was added.");
        }
    }
    return {};
}

QuickAdd::Outcome QuickAdd::addAll(const QList<Row>& rows)
{
    bool any = false;
    for (const Row& row : rows)
        any = any || !callOf(row).isEmpty();
    if (!any)
        return {};
    if (!m_dm.sessions.isActive() || m_dm.sessions.isEmpty())
        return {0, QStringLiteral("There is no session to check in to. Press New Session first.")};
    if (const QString why = problem(rows); !why.isEmpty())
        return {0, why};

    Outcome outcome;
    for (const Row& row : rows) {
        const QString call = callOf(row);
        if (call.isEmpty())
            continue;
        const QString name = propercase(row.name);
        const QString location = propercase(row.location);
        const bool member = row.member == QLatin1String("1");
        // A station the shared database holds for this session already is not counted.
        if (storeCheckin(
                m_dm, m_run, m_clock,
                {call, name, location, member, m_dm.sessions.value(data::field::sessions::date)}))
            ++outcome.stored;
    }
    return outcome;
}

} // namespace vandrel
