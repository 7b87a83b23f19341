/*
 * Turns the raw codes and dates of a licence row into the words shown at check-in and in the
 * search windows. Both uses rest on expiredOn, so a licence still marked active but past its date
 * reads as expired in either. The check-in texts come from standingWithin, which reads the table's
 * current row, so the caller must have moved the table there first. standingOf and nowHolds then
 * fit that text into their own sentences, while notInData looks only at the age of the data.
 */
#include "core/licence/licencestanding.h"

#include "core/data/fields.h"
#include "core/data/licencetable.h"
#include "core/text/bidi.h"

#include <QStringList>

namespace vandrel::licence {

QString licenceStatusName(const QString& code)
{
    // The length test also guards at(0) below. An empty code comes back empty and an unknown one
    // unchanged, which statusOn relies on.
    if (code.size() != 1)
        return code;
    switch (code.at(0).unicode()) {
    case 'A':
        return QStringLiteral("Active");
    case 'E':
        return QStringLiteral("Expired");
    case 'C':
        return QStringLiteral("Cancelled");
    case 'T':
        return QStringLiteral("Terminated");
    case 'L':
        return QStringLiteral("Pending legal status");
    case 'P':
        return QStringLiteral("Parent station cancelled");
    case 'X':
        return QStringLiteral("Termination pending");
    default:
        return code;
    }
}

// The letters differ in meaning from those of licenceStatusName: "E" is Amateur Extra here and
// Expired there, so the two tables cannot be merged.
QString operatorClassName(const QString& code)
{
    if (code.size() != 1)
        return code;
    switch (code.at(0).unicode()) {
    case 'N':
        return QStringLiteral("Novice");
    case 'T':
        return QStringLiteral("Technician");
    case 'P':
        return QStringLiteral("Technician Plus");
    case 'G':
        return QStringLiteral("General");
    case 'A':
        return QStringLiteral("Advanced");
    case 'E':
        return QStringLiteral("Amateur Extra");
    default:
        return code;
    }
}

QDate licenceDate(const QString& text)
{
    // Ten characters that name no real day, such as "02/30/2024", give an invalid date too.
    return text.size() == 10 ? QDate::fromString(text, QStringLiteral("MM/dd/yyyy")) : QDate();
}

bool expiredOn(const QString& code, const QString& expires, const QDate& today)
{
    if (code == QLatin1String("E"))
        return true;
    const QDate expiry = licenceDate(expires);
    // The expiry day itself still counts as in force: a licence to 03/15/2031 has lapsed from
    // 03/16/2031 on. If either date is invalid, an active licence stays active.
    return code == QLatin1String("A") && today.isValid() && expiry.isValid() && expiry < today;
}

QString statusOn(const QString& code, const QString& expires, const QDate& today)
{
    if (expiredOn(code, expires, today))
        return QStringLiteral("Expired");
    if (code == QLatin1String("A"))
        return QStringLiteral("Active");
    const QString words = licenceStatusName(code);
    // A name equal to the code means that licenceStatusName had no word for it.
    return words.isEmpty() || words == code ? QStringLiteral("Expired") : words;
}

namespace {

// "03/2031" of "03/15/2031"; empty for what is no date.
QString monthOf(const QString& date)
{
    const QDate d = licenceDate(date);
    return d.isValid() ? d.toString(QStringLiteral("MM/yyyy")) : QString();
}

QString withMonth(const QString& text, const QString& date)
{
    const QString month = monthOf(date);
    return month.isEmpty() ? text : text + u' ' + month;
}

// What standingOf says, with a licence in force said as the rest of a sentence ("General,
// expires 03/2031", "expires 01/2030").
CheckinStanding standingWithin(const data::LicenceTable& licence, const QString& callsign,
                               const QDate& today)
{
    namespace f = data::field::licences;
    const QString status = licence.value(f::status);
    const QString expires = licence.value(f::expires);
    // Isolated: the call is typed or comes from the files, and may hold anything.
    const QString who = isolated(callsign) + QStringLiteral(": licence ");
    if (expiredOn(status, expires, today))
        return {withMonth(who + QStringLiteral("expired"), expires), true};
    if (status == QLatin1String("C"))
        return {withMonth(who + QStringLiteral("cancelled"), licence.value(f::cancelled)), true};
    // A termination takes its month from the same field as a cancellation; without a readable date
    // the text ends at "terminated".
    if (status == QLatin1String("T"))
        return {withMonth(who + QStringLiteral("terminated"), licence.value(f::cancelled)), true};
    // Either part may be missing. With neither, the text is empty, which both callers test for.
    QStringList parts;
    if (const QString cls = operatorClassName(licence.value(f::operatorClass)); !cls.isEmpty())
        parts << cls;
    if (const QString month = monthOf(expires); !month.isEmpty())
        parts << QStringLiteral("expires ") + month;
    return {parts.join(QStringLiteral(", ")), false};
}

} // namespace

CheckinStanding standingOf(const data::LicenceTable& licence, const QString& callsign,
                           const QDate& today)
{
    // The capital is added here and not in standingWithin, because nowHolds sets the same text
    // after a comma.
    CheckinStanding out = standingWithin(licence, callsign, today);
    // Said on its own, it is a sentence of the status line: "Expires 01/2030" when the
    // licence names no class (GMRS).
    if (!out.alarm && !out.text.isEmpty())
        out.text[0] = out.text.at(0).toUpper();
    return out;
}

CheckinStanding notInData(const data::LicenceTable& table, const QString& callsign,
                          const QDate& today)
{
    const QDate data = table.dataDate();
    // Data exactly a month old still counts. On 03/31/2025 the limit is 02/28/2025, since
    // addMonths falls back to the last day of a shorter month.
    if (!data.isValid() || data < today.addMonths(-1))
        return {};
    return {isolated(callsign) + QStringLiteral(": not in the licence data"), true};
}

CheckinStanding nowHolds(const QString& formerCallsign, const data::LicenceTable& licence,
                         const QDate& today)
{
    const QString current = licence.value(data::field::licences::callsign);
    CheckinStanding out{
        isolated(formerCallsign) + QStringLiteral(" now holds ") + isolated(current), false};
    const CheckinStanding of = standingWithin(licence, current, today);
    // An alarm is a clause of its own and names the call again: "N1ABC now holds K1ZZZ; K1ZZZ:
    // licence expired 02/2024". A licence in force simply continues: "N1ABC now holds K1ZZZ,
    // General, expires 03/2031".
    if (!of.text.isEmpty())
        out = {out.text + (of.alarm ? QStringLiteral("; ") : QStringLiteral(", ")) + of.text,
               of.alarm};
    return out;
}

} // namespace vandrel::licence
