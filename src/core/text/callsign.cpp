/*
 * Checks whether a text has the form of a call sign and picks out the parts of a slashed one that
 * have that form themselves. The whole text and each part go through the same refusal check, where
 * an empty answer means accepted.
 */
#include "core/text/callsign.h"

#include "core/text/bidi.h"
#include "core/text/texthelpers.h"

#include <algorithm>

namespace vandrel {

namespace {

bool isLetter(QChar c)
{
    // ASCII capitals only, so the text must be uppercased before this test; an accented letter is
    // refused.
    return c >= u'A' && c <= u'Z';
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

QString callsignRefusal(const QString& call)
{
    const QString upper = uppercase(call);
    // Isolated: the text may hold right-to-left letters or marks that would turn the line round.
    const QString notOne = isolated(upper) + QStringLiteral(" is not a call sign. ");
    if (upper.isEmpty())
        return QStringLiteral("A call sign is needed.");
    bool letter = false;
    bool digit = false;
    for (const QChar c : upper) {
        if (!isLetter(c) && !isDigit(c) && c != u'/')
            return notOne + QStringLiteral("Only letters, digits and \"/\" belong in one.");
        letter = letter || isLetter(c);
        digit = digit || isDigit(c);
    }
    if (upper.startsWith(u'/') || upper.endsWith(u'/') || upper.contains(QLatin1String("//")))
        return notOne + QStringLiteral("A \"/\" stands between two parts of it.");
    // Counted over the whole text: "AB/1" passes, though neither part would alone.
    if (!letter || !digit)
        return notOne + QStringLiteral("A call sign holds letters and a digit.");
    return {};
}

QStringList baseCallsigns(const QString& call)
{
    const QString upper = uppercase(call.trimmed());
    if (!upper.contains(u'/') || !callsignRefusal(upper).isEmpty())
        return {};
    QStringList parts;
    // "W1AW/P" gives only W1AW, as P has no digit; "KH6/W1AW" gives W1AW, then KH6.
    for (const QString& part : upper.split(u'/', Qt::SkipEmptyParts))
        if (callsignRefusal(part).isEmpty())
            parts << part;
    // The longer part first; of two as long, the one written first.
    std::stable_sort(parts.begin(), parts.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    return parts;
}

} // namespace vandrel
