/*
 * Fills the placeholders of a net's script from a session's values, in one pass from left to
 * right. Filled-in values go straight to the output and are not scanned again, so a club name that
 * contains {net} appears as typed.
 */
#include "core/console/netscript.h"

#include "core/session/netstate.h"

namespace vandrel::console {

ScriptValues scriptValuesOf(const data::Session& session, int count, const QString& club)
{
    // The order must follow the fields of ScriptValues; the texts are all strings, so two swapped
    // ones would still compile.
    return {session.date,    twelveHourTime(session.startTime),
            session.netName, session.control,
            club.trimmed(),  count};
}

QString fillScript(const QString& script, const ScriptValues& values)
{
    QString filled;
    filled.reserve(script.size());
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = script.indexOf(u'{', from);
        const qsizetype close = open < 0 ? -1 : script.indexOf(u'}', open + 1);
        // Without a complete pair of braces ahead, the rest is copied unchanged after the loop.
        if (close < 0)
            break;
        filled += QStringView(script).mid(from, open - from);
        // The name must match exactly apart from letter case: "{ net }" with spaces is kept as
        // text.
        const QString name = script.mid(open + 1, close - open - 1).toLower();
        if (name == u"date")
            filled += values.date;
        else if (name == u"time")
            filled += values.time;
        else if (name == u"net")
            filled += values.net;
        else if (name == u"ncs")
            filled += values.ncs;
        else if (name == u"club")
            filled += values.club;
        else if (name == u"count")
            filled += QString::number(values.count);
        else {
            // Not a placeholder: keep the brace and look again from the next character, so
            // that "{{net}" still fills the inner one.
            filled += u'{';
            from = open + 1;
            continue;
        }
        from = close + 1;
    }
    filled += QStringView(script).mid(from);
    return filled;
}

bool scriptHasCount(const QString& script)
{
    return script.contains(QStringLiteral("{count}"), Qt::CaseInsensitive);
}

} // namespace vandrel::console
