/*
 * Keeps the update schedule and the log of its last run in one small settings file, and works out
 * when a run is due and which weekdays' archives it needs. loadSchedule parses the whole file into
 * a map first and then converts each value, so one bad value can refuse the schedule as a whole;
 * saveSchedule writes the same keys back. scheduleState and scheduledDays touch no file:
 * ScheduledUpdater passes them the clock's time and the loaded log, and saves the log again when a
 * run ends.
 */
#include "core/licence/updateschedule.h"

#include "core/app/errors.h"
#include "core/app/settings.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>

namespace vandrel::licence {

namespace {

// Shared by loadSchedule and saveSchedule, except that the section headers are spelled out again
// in saveSchedule and must match these.
const QString kSchedule = QStringLiteral("schedule");
const QString kLast = QStringLiteral("last");
const QString kTimeFormat = QStringLiteral("HH:mm");

// "section/key" to value, of a file of [section] headers and key=value lines.
using IniValues = QHash<QString, QString>;

// Maps "run=..." below "[last]" to the key "last/run"; a repeated key keeps its last value. The
// first malformed line ends the parse with an empty map and the reason in *problem, which must not
// be null.
IniValues parseIni(const QString& text, QString* problem)
{
    IniValues values;
    QString section;
    int number = 0;
    for (const QString& raw : text.split(u'\n')) {
        // Counted before blank lines and comments are skipped, so that the number in a message
        // matches the file.
        ++number;
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            if (!line.endsWith(u']')) {
                *problem = QStringLiteral("line %1 starts a section without its \"]\"").arg(number);
                return {};
            }
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // Below 1 covers both a missing "=" (-1) and an empty name (0). Only the first "=" splits
        // the line, so a value may hold more of them.
        if (eq < 1) {
            *problem = QStringLiteral("line %1 is not of the form name=value").arg(number);
            return {};
        }
        values.insert(section + u'/' + line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return values;
}

// One line of text whatever it held: the file keeps one value a line.
QString oneLine(QString text)
{
    // A line break left in a notice would start a new line on loading, and one without "=" would
    // make parseIni refuse the whole file.
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

QString problemText(const QString& path, const QString& reason)
{
    return QStringLiteral("The scheduled licence update is off: its settings file %1 cannot be "
                          "used (%2). Set the schedule again in the FCC Database Import window.")
        .arg(path, reason);
}

} // namespace

QList<Service> UpdateSchedule::services() const
{
    QList<Service> out;
    if (gmrs)
        out << Service::Gmrs;
    if (ham)
        out << Service::Ham;
    return out;
}

QString scheduleFile(const AppPaths& paths)
{
    return paths.file(QStringLiteral("updates.ini"));
}

ScheduleFile loadSchedule(const AppPaths& paths)
{
    ScheduleFile out;
    const QString path = scheduleFile(paths);
    QFile file(path);
    // A missing file is no problem: the defaults apply and no message is given.
    if (!file.exists())
        return out;
    if (!file.open(QIODevice::ReadOnly)) {
        out.problem = problemText(path, file.errorString());
        return out;
    }
    // Holds the first problem found; the later checks leave it alone once it is set.
    QString reason;
    const IniValues v = parseIni(QString::fromUtf8(file.readAll()), &reason);
    // A missing key leaves the default in place, but a key with any other value, even "True" or
    // nothing, is a problem.
    const auto flag = [&](const QString& key, bool& into) {
        const QString value = v.value(key);
        if (value == u"true" || value == u"false")
            into = value == u"true";
        else if (reason.isEmpty() && v.contains(key))
            reason = QStringLiteral("\"%1\" is neither true nor false").arg(key);
    };
    // An unreadable date is not reported. It becomes invalid, which scheduledDays takes as nothing
    // covered yet.
    const auto date = [&](const QString& key) {
        return QDate::fromString(v.value(key), Qt::ISODate);
    };

    UpdateSchedule& s = out.schedule;
    flag(kSchedule + u"/enabled", s.enabled);
    if (v.contains(kSchedule + u"/time")) {
        s.at = QTime::fromString(v.value(kSchedule + u"/time"), kTimeFormat);
        if (!s.at.isValid() && reason.isEmpty())
            reason = QStringLiteral("the time \"%1\" is not of the form 03:00")
                         .arg(v.value(kSchedule + u"/time"));
    }
    if (v.contains(kSchedule + u"/services")) {
        const QStringList names = v.value(kSchedule + u"/services").split(u',', Qt::SkipEmptyParts);
        // Once the key is present it replaces the defaults, so an empty list means no service, and
        // scheduleState then answers Off.
        s.gmrs = s.ham = false;
        for (const QString& name : names) {
            const std::optional<Service> service = parseService(name.trimmed());
            if (service == Service::Gmrs)
                s.gmrs = true;
            else if (service == Service::Ham)
                s.ham = true;
            else if (reason.isEmpty())
                reason = QStringLiteral("\"%1\" is not a service (GMRS or HAM)").arg(name);
        }
    }
    QString badState;
    // A missing or empty value gives an empty list and no problem; only a malformed code fails.
    if (const auto states = parseStates(v.value(kSchedule + u"/states"), &badState))
        s.states = *states;
    else if (reason.isEmpty())
        reason = QStringLiteral("\"%1\" is not a state code").arg(badState);

    ScheduleLog& log = out.log;
    log.lastRun = QDateTime::fromString(v.value(kLast + u"/run"), Qt::ISODate);
    log.lastNotice = v.value(kLast + u"/notice");
    flag(kLast + u"/failed", log.lastFailed);
    log.hamCovered = date(kLast + u"/ham");
    log.gmrsCovered = date(kLast + u"/gmrs");

    if (!reason.isEmpty()) {
        // Nothing runs on settings that were not meant: a file of other hands, or damaged.
        out.schedule = UpdateSchedule();
        // The log is kept, so when the operator sets the schedule again, the days already covered
        // are saved with it.
        out.problem = problemText(path, reason);
    }
    return out;
}

// Rewrites the whole file, so the log must be passed along even when only the schedule has
// changed.
void saveSchedule(const AppPaths& paths, const UpdateSchedule& schedule, const ScheduleLog& log)
{
    QStringList services;
    if (schedule.gmrs)
        services << serviceText(Service::Gmrs);
    if (schedule.ham)
        services << serviceText(Service::Ham);
    const auto yes = [](bool b) {
        return b ? QStringLiteral("true") : QStringLiteral("false");
    };
    QString text;
    text += u"[schedule]\n";
    text += u"enabled=" + yes(schedule.enabled) + u'\n';
    text += u"time=" + schedule.at.toString(kTimeFormat) + u'\n';
    text += u"services=" + services.join(u',') + u'\n';
    text += u"states=" + schedule.states.join(u' ') + u'\n';
    text += u"[last]\n";
    // ISODate drops fractions of a second. A run begun at 03:00:00.500 reads back as 03:00:00,
    // which still counts as done for a 03:00 slot.
    text += u"run=" + log.lastRun.toString(Qt::ISODate) + u'\n';
    text += u"failed=" + yes(log.lastFailed) + u'\n';
    text += u"notice=" + oneLine(log.lastNotice) + u'\n';
    text += u"ham=" + log.hamCovered.toString(Qt::ISODate) + u'\n';
    text += u"gmrs=" + log.gmrsCovered.toString(Qt::ISODate) + u'\n';

    const QString path = scheduleFile(paths);
    QSaveFile file(path);
    // QSaveFile replaces the old file only in commit(), so a failure at any of these steps leaves
    // the earlier settings intact.
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        throw IoError(QStringLiteral("Cannot save the licence update schedule in %1: %2")
                          .arg(path, file.errorString()));
}

ScheduleState scheduleState(const UpdateSchedule& schedule, const QDateTime& now,
                            const QDateTime& lastRun, bool netRunning)
{
    if (!schedule.enabled || schedule.services().isEmpty())
        return ScheduleState::Off;
    // Only today's slot counts; one missed yesterday is not made up before today's time comes.
    const QDateTime slot(now.date(), schedule.at);
    if (now < slot)
        return ScheduleState::NotYet;
    // Compares with the slot, not the date: after a run at 03:05, moving the time to 15:00 makes
    // another run due that day.
    if (lastRun.isValid() && lastRun >= slot)
        return ScheduleState::DoneToday;
    return netRunning ? ScheduleState::HeldForNet : ScheduleState::Due;
}

QStringList scheduledDays(const QDate& covered, const QDate& today)
{
    static const QStringList names{QStringLiteral("mon"), QStringLiteral("tue"),
                                   QStringLiteral("wed"), QStringLiteral("thu"),
                                   QStringLiteral("fri"), QStringLiteral("sat")};
    // A week back at most: an older day's archive has been replaced by its weekday's next.
    QDate from = today.addDays(-1);
    // The covered day itself is included, because its own run stopped at the day before. Covered
    // on Wednesday, a Friday run takes "wed" and "thu"; covered today, it takes none. A covered
    // date in the future is ignored, which leaves yesterday alone.
    if (covered.isValid() && covered <= today)
        from = std::max(covered, today.addDays(-6));
    QStringList days;
    for (QDate d = from; d < today; d = d.addDays(1))
        if (d.dayOfWeek() != Qt::Sunday)
            days << names[d.dayOfWeek() - 1];
    return days;
}

// "ca, TX ca" gives CA and TX. Only the form is checked, not whether such a state exists.
std::optional<QStringList> parseStates(const QString& text, QString* bad)
{
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    QStringList states;
    for (const QString& code : text.split(separators, Qt::SkipEmptyParts)) {
        const QString upper = code.toUpper();
        // The size test must come first, as it guards both indexes. The comparison with 'Z'
        // refuses letters outside A to Z, such as "É".
        if (upper.size() != 2 || !upper[0].isLetter() || !upper[1].isLetter() ||
            upper[0].unicode() > 'Z' || upper[1].unicode() > 'Z') {
            // Handed back as typed, not in upper case, so that the operator recognises it.
            if (bad)
                *bad = code;
            return std::nullopt;
        }
        if (!states.contains(upper))
            states << upper;
    }
    return states;
}

} // namespace vandrel::licence
