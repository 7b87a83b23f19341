// The daily licence update's rule of when it is due, the days it fetches, and its settings
// file.
#include "core/licence/updateschedule.h"
#include "testsupport.h"

#include <QFile>
#include <QTest>

using namespace vandrel;
using namespace vandrel::licence;

// Checks when the daily run falls due, which weekday files a run has to fetch, how the settings
// file is saved and read back, and how a list of states is parsed. The table-driven tests come in
// pairs: the _data slot fills the rows, and QtTest calls its partner once for each row. Dates and
// times are passed in as plain arguments, so no expected value depends on the real clock. The two
// file tests each work in their own TempHome and call makeDataDir() before they ask it for a path.
class TestUpdateSchedule : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dueness_data();
    void dueness();
    void days_data();
    void days();
    void fileKeepsWhatWasSaved();
    void unusableFileTurnsItOff_data();
    void unusableFileTurnsItOff();
    void states();
};

namespace {
// The expected weekday names in days_data() are counted from this date, so moving it to another
// weekday would break those rows.
const QDate kTue(2027, 1, 5); // a Tuesday
QDateTime at(const QDate& d, int h, int m = 0)
{
    return QDateTime(d, QTime(h, m));
}
} // namespace

void TestUpdateSchedule::dueness_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("anyService");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDateTime>("lastRun");
    QTest::addColumn<bool>("net");
    QTest::addColumn<int>("expected");
    // The schedule is at 03:00.
    const auto S = [](ScheduleState s) {
        // The state travels as an int, a column type QtTest can store and print without further
        // registration; dueness() casts its result the same way.
        return int(s);
    };
    // 04:00 is past the time and no run is recorded, so only the switch keeps this row from being
    // due. The next row does the same for the services.
    QTest::newRow("off") << false << true << at(kTue, 4) << QDateTime() << false
                         << S(ScheduleState::Off);
    QTest::newRow("no service") << true << false << at(kTue, 4) << QDateTime() << false
                                << S(ScheduleState::Off);
    QTest::newRow("before its time") << true << true << at(kTue, 2, 59) << at(kTue.addDays(-1), 3)
                                     << false << S(ScheduleState::NotYet);
    // The time itself counts as reached: 02:59 above is still too early, 03:00 is due.
    QTest::newRow("at its time") << true << true << at(kTue, 3) << at(kTue.addDays(-1), 3) << false
                                 << S(ScheduleState::Due);
    QTest::newRow("never run") << true << true << at(kTue, 3) << QDateTime() << false
                               << S(ScheduleState::Due);
    // A run at exactly 03:00 already counts as today's, so the comparison with the scheduled time
    // includes equality.
    QTest::newRow("ran today") << true << true << at(kTue, 9) << at(kTue, 3) << false
                               << S(ScheduleState::DoneToday);
    // A run today before the time (the time was moved later) does not count for it.
    QTest::newRow("ran today before the time")
        << true << true << at(kTue, 9) << at(kTue, 2) << false << S(ScheduleState::Due);
    // A missed time is made up later on the same day: at 18:00, fifteen hours late, the run is
    // still due.
    QTest::newRow("program opened later that day")
        << true << true << at(kTue, 18) << at(kTue.addDays(-2), 3) << false
        << S(ScheduleState::Due);
    // The same times as in "at its time", so the running net alone turns a due run into a held
    // one.
    QTest::newRow("net running") << true << true << at(kTue, 3) << at(kTue.addDays(-1), 3) << true
                                 << S(ScheduleState::HeldForNet);
    QTest::newRow("net ended that day")
        << true << true << at(kTue, 23, 59) << at(kTue.addDays(-1), 3) << false
        << S(ScheduleState::Due);
    // A net that ran past midnight: yesterday's chance is gone, today's time has not come.
    QTest::newRow("net ended after midnight")
        << true << true << at(kTue.addDays(1), 0, 30) << at(kTue.addDays(-1), 3) << false
        << S(ScheduleState::NotYet);
}

void TestUpdateSchedule::dueness()
{
    QFETCH(bool, enabled);
    QFETCH(bool, anyService);
    QFETCH(QDateTime, now);
    QFETCH(QDateTime, lastRun);
    QFETCH(bool, net);
    QFETCH(int, expected);
    UpdateSchedule s;
    s.enabled = enabled;
    s.at = QTime(3, 0);
    // The one flag drives ham, and gmrs is set to false by hand, so that the "no service" row
    // really has neither.
    s.ham = anyService;
    s.gmrs = false;
    QCOMPARE(int(scheduleState(s, now, lastRun, net)), expected);
}

// The covered date is the day of the last run, and that run could only fetch files up to the day
// before it. The next run therefore starts with the covered day itself and ends with yesterday.
void TestUpdateSchedule::days_data()
{
    QTest::addColumn<QDate>("covered");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QStringList>("expected");
    const auto L = [](const char* s) {
        return QString::fromLatin1(s).split(u' ', Qt::SkipEmptyParts);
    };
    QTest::newRow("first run: yesterday") << QDate() << kTue << L("mon");
    QTest::newRow("ran yesterday") << kTue.addDays(-1) << kTue << L("mon");
    QTest::newRow("ran today") << kTue << kTue << L("");
    // The last run was on Saturday 2 January. Saturday, Sunday and Monday are open on Tuesday the
    // 5th, and Sunday is left out because it has no file to fetch.
    QTest::newRow("missed two days") << kTue.addDays(-3) << kTue << L("sat mon");
    QTest::newRow("Monday after Sunday's run") << QDate(2027, 1, 3) << QDate(2027, 1, 4) << L("");
    QTest::newRow("first run on a Monday") << QDate() << QDate(2027, 1, 4) << L("");
    // The reach back stops at six days, Wednesday to Monday. Names carry no date, so a seventh day
    // would be "tue", the same name as today's.
    QTest::newRow("a month away: the last week")
        << kTue.addDays(-30) << kTue << L("wed thu fri sat mon");
    // A covered date in the future cannot be right, so it is treated like a first run and
    // yesterday is fetched.
    QTest::newRow("clock set back") << kTue.addDays(3) << kTue << L("mon");
}

void TestUpdateSchedule::days()
{
    QFETCH(QDate, covered);
    QFETCH(QDate, today);
    QFETCH(QStringList, expected);
    QCOMPARE(scheduledDays(covered, today), expected);
}

void TestUpdateSchedule::fileKeepsWhatWasSaved()
{
    test::TempHome home;
    home.makeDataDir();
    const AppPaths paths = home.paths();
    // Nothing has been saved yet. That is no problem to report: the defaults come back, and they
    // leave the update switched off.
    const ScheduleFile none = loadSchedule(paths);
    QCOMPARE(none.problem, QString());
    QCOMPARE(none.schedule, UpdateSchedule());
    QVERIFY(!none.schedule.enabled);

    UpdateSchedule s;
    s.enabled = true;
    s.at = QTime(22, 15);
    s.gmrs = true;
    s.ham = false;
    s.states = {QStringLiteral("IL"), QStringLiteral("WI")};
    ScheduleLog log;
    log.lastRun = at(kTue, 22, 15);
    // The break has to come back as a blank, since the file holds one value to a line.
    log.lastNotice = QStringLiteral("line one\nline two");
    log.lastFailed = true;
    log.gmrsCovered = kTue;
    saveSchedule(paths, s, log);
    const ScheduleFile back = loadSchedule(paths);
    QCOMPARE(back.problem, QString());
    QCOMPARE(back.schedule, s);
    QCOMPARE(back.log.lastRun, log.lastRun);
    QCOMPARE(back.log.lastNotice, QStringLiteral("line one line two"));
    QVERIFY(back.log.lastFailed);
    QCOMPARE(back.log.gmrsCovered, kTue);
    // hamCovered was never set, so it must come back as an invalid date and not as some default
    // day.
    QVERIFY(!back.log.hamCovered.isValid());
    // net.cfg is not touched.
    QVERIFY(!QFile::exists(paths.file(QStringLiteral("net.cfg"))));
}

void TestUpdateSchedule::unusableFileTurnsItOff_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("named");
    QTest::newRow("bad time") << QByteArray("[schedule]\nenabled=true\ntime=25:00\n")
                              << QStringLiteral("25:00");
    // Here the message names the key, while the rows for time, service and state look for the
    // refused value.
    QTest::newRow("bad flag") << QByteArray("[schedule]\nenabled=yes\n")
                              << QStringLiteral("enabled");
    QTest::newRow("bad service") << QByteArray("[schedule]\nenabled=true\nservices=HAM,CB\n")
                                 << QStringLiteral("CB");
    QTest::newRow("bad state") << QByteArray("[schedule]\nenabled=true\nstates=IL Texas\n")
                               << QStringLiteral("Texas");
    QTest::newRow("bad section") << QByteArray("[schedule\nenabled=true\n")
                                 << QStringLiteral("line 1");
}

void TestUpdateSchedule::unusableFileTurnsItOff()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, named);
    test::TempHome home;
    home.makeDataDir();
    QFile f(scheduleFile(home.paths()));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    // One bad entry is enough to switch the schedule off, even where the text says enabled=true.
    // The message must name both the entry and the file, so that the user can find it.
    const ScheduleFile loaded = loadSchedule(home.paths());
    QVERIFY(!loaded.schedule.enabled);
    QVERIFY2(loaded.problem.contains(named), qPrintable(loaded.problem));
    QVERIFY(loaded.problem.contains(f.fileName()));
}

void TestUpdateSchedule::states()
{
    // Blanks and commas both separate, also several in a row. Letters are raised to capitals, and
    // the second "il" is dropped while the order of first mention stays.
    QCOMPARE(parseStates(QStringLiteral(" il, wi  OH,il")),
             QStringList({QStringLiteral("IL"), QStringLiteral("WI"), QStringLiteral("OH")}));
    QCOMPARE(parseStates(QString()), QStringList());
    QString bad;
    // Too short, too long, a digit, and a letter outside A to Z. The valid "WI" in front shows
    // that one wrong entry refuses the whole list, and bad receives just that entry as it was
    // typed.
    for (const char* wrong : {"I", "ILL", "I1", "ÄB"}) {
        QVERIFY2(!parseStates(QStringLiteral("WI ") + QString::fromUtf8(wrong), &bad), wrong);
        QCOMPARE(bad, QString::fromUtf8(wrong));
    }
}

QTEST_GUILESS_MAIN(TestUpdateSchedule)
#include "tst_updateschedule.moc"
