/*
 * Splits a typed line in two cuts: first at the semicolon, then at the first space, which parts
 * the entry from its code words. The words are read left to right, and the first bad one ends the
 * parse with a refusal. Codes read before it stay set in the result, so a caller must look at
 * refused() before using them.
 */
#include "core/console/entrycodes.h"

#include "core/text/bidi.h"
#include "core/text/callsign.h"

#include <QStringList>

namespace vandrel::console {

namespace {

// The equals sign may touch the call ("W1AW=Ann Lee") or follow a space ("W1AW = Ann Lee"); both
// are caught.
bool isFamilyEntry(const QString& entry, const QString& rest)
{
    return entry.contains(u'=') || rest.startsWith(u'=');
}

} // namespace

QString entryCodesHelp()
{
    return QStringLiteral("After the call: t Traffic, c Chk Only, s Short time, r CALL relayed by "
                          "CALL, ; text a remark");
}

ParsedEntry parseEntry(const QString& line)
{
    ParsedEntry parsed;
    const QString text = line.trimmed();
    // The remark runs to the end of the line, whatever it holds.
    const qsizetype semicolon = text.indexOf(u';');
    // Cut off before the other tests, so an equals sign or a lone letter in the remark is not
    // taken for a family entry or a code.
    QString head = semicolon < 0 ? text : text.left(semicolon).trimmed();
    if (semicolon >= 0)
        parsed.codes.remark = text.mid(semicolon + 1).trimmed();

    const qsizetype space = head.indexOf(u' ');
    if (space < 0) {
        parsed.entry = head;
        return parsed;
    }
    parsed.entry = head.left(space);
    const QString rest = head.mid(space + 1).trimmed();
    if (isFamilyEntry(parsed.entry, rest)) {
        parsed.entry = head;
        return parsed;
    }

    const QStringList words = rest.split(u' ', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString code = words[i].toLower();
        if (code == u"t") {
            parsed.codes.traffic = true;
        } else if (code == u"c") {
            parsed.codes.checkOnly = true;
        } else if (code == u"s") {
            parsed.codes.shortTime = true;
        } else if (code == u"r") {
            if (i + 1 >= words.size()) {
                parsed.refusal = QStringLiteral(
                    "The entry code r needs the call sign of the station that relayed");
                return parsed;
            }
            // Steps past the call sign, so in "r W1AW t" the loop goes on at "t". A second r
            // replaces the first.
            const QString relay = words[++i].toUpper();
            if (const QString why = callsignRefusal(relay); !why.isEmpty()) {
                parsed.refusal = QStringLiteral("Relayed by: ") + why;
                return parsed;
            }
            parsed.codes.relayedBy = relay;
        } else {
            parsed.refusal = QStringLiteral("Unknown entry code \"") + isolated(words[i]) +
                             QStringLiteral("\": ") + entryCodesHelp();
            return parsed;
        }
    }
    return parsed;
}

} // namespace vandrel::console
