// The CSV files of a session, of the sessions of a net, and of the roster, read back as a
// spreadsheet would read them; and the check-ins of another logger's CSV file, its columns
// found by their headers.
#include "../data/netdbfixture.h"
#include "core/app/errors.h"
#include "core/reports/csvexport.h"
#include "core/text/csv.h"

#include <QtTest>

using namespace vandrel;
using namespace vandrel::reports;
using namespace Qt::Literals::StringLiterals;

namespace {

// A session with the same net and control each time, so tests only state what differs. It starts
// without check-ins; an invalid end stands for a net that is still running.
SessionRecord session(const char* id, QDate date, QTime start, QTime end)
{
    SessionRecord s;
    s.id = QString::fromLatin1(id);
    s.net = u"County Net"_s;
    s.control = u"Jones, Bob W9NCS"_s;
    s.date = date;
    s.start = start;
    s.end = end;
    return s;
}

// The arrival is fixed at 6 January 2026, 19:01:30, whatever session the check-in is put in. Tests
// that compare dates and times rely on it.
CheckinRecord ci(const QString& call, const QString& name, bool traffic = false)
{
    CheckinRecord c;
    c.callsign = call;
    c.name = name;
    c.location = u"Springfield"_s;
    c.arrived = QDateTime(QDate(2026, 1, 6), QTime(19, 1, 30));
    c.traffic = traffic;
    return c;
}

// Reads the text back through the program's own parser, so tests compare fields and needn't spell
// out the quoting. A parse error is only printed here; it is the caller's comparison that has to
// fail.
QList<QStringList> records(const QString& csv)
{
    const CsvParse parsed = parseCsv(csv);
    if (!parsed.error.isEmpty())
        qWarning("%s", qPrintable(parsed.error));
    return parsed.records;
}

} // namespace

class TstCsvExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void checkinsOfASession();
    void sessionsOfANet();
    void roster();
    void fileIsUtf8WithMark();
    void readsAnotherLoggersFile();
    void refusesAFileWithoutCalls_data();
    void refusesAFileWithoutCalls();
};

void TstCsvExport::checkinsOfASession()
{
    SessionRecord s = session("0106A", QDate(2026, 1, 6), QTime(19, 0), QTime(19, 30));
    // The first name holds a comma and quotation marks, which only survive the round trip if the
    // field is quoted and its quotes are doubled.
    s.checkins = {ci(u"W1AW"_s, u"Maxim, \"Hiram\""_s, true), ci(u"K1ABC"_s, u"Zoë"_s)};
    const QString csv = sessionCheckinsCsv(s);
    QVERIFY(csv.endsWith(u"\r\n"_s));
    QCOMPARE(records(csv), (QList<QStringList>{
                               {u"Call Sign"_s, u"Name"_s, u"Location"_s, u"Date"_s, u"Time"_s,
                                u"Traffic"_s, u"Chk Only"_s, u"Net"_s},
                               {u"W1AW"_s, u"Maxim, \"Hiram\""_s, u"Springfield"_s, u"01/06/2026"_s,
                                u"19:01:30"_s, u"Yes"_s, u"No"_s, u"County Net"_s},
                               {u"K1ABC"_s, u"Zoë"_s, u"Springfield"_s, u"01/06/2026"_s,
                                u"19:01:30"_s, u"No"_s, u"No"_s, u"County Net"_s}}));
}

void TstCsvExport::sessionsOfANet()
{
    // This session runs past midnight: 23:30 to 00:15 is 30 + 15 = 45 minutes, not a negative
    // number.
    SessionRecord late = session("0113A", QDate(2026, 1, 13), QTime(23, 30), QTime(0, 15));
    // "W1AW" and "w1aw" are one station, so three check-ins count as 2. Only one of them has
    // traffic.
    late.checkins = {ci(u"W1AW"_s, u"a"_s, true), ci(u"w1aw"_s, u"a"_s), ci(u"K1ABC"_s, u"b"_s)};
    // No end time: both End and Minutes must come out empty, not as zero.
    SessionRecord open = session("0106A", QDate(2026, 1, 6), QTime(19, 0), QTime());
    SessionRecord outside = session("1230A", QDate(2025, 12, 30), QTime(19, 0), QTime(19, 5));
    SessionRecord other = session("0107A", QDate(2026, 1, 7), QTime(19, 0), QTime(19, 5));
    other.net = u"Swap Net"_s;

    // The sessions go in out of order, and the file lists them by date. The one from December
    // falls before the first day asked for, and the Swap Net isn't among the chosen nets, so two
    // of the four remain.
    const QString csv = sessionsCsv({late, outside, open, other},
                                    {{u"County Net"_s}, QDate(2026, 1, 1), QDate(2026, 1, 31)});
    QCOMPARE(records(csv), (QList<QStringList>{
                               {u"Session"_s, u"Date"_s, u"Net"_s, u"Net Control"_s, u"Start"_s,
                                u"End"_s, u"Minutes"_s, u"Check-ins"_s, u"Traffic"_s},
                               {u"0106A"_s, u"01/06/2026"_s, u"County Net"_s, u"Jones, Bob W9NCS"_s,
                                u"19:00"_s, QString(), QString(), u"0"_s, u"0"_s},
                               {u"0113A"_s, u"01/13/2026"_s, u"County Net"_s, u"Jones, Bob W9NCS"_s,
                                u"23:30"_s, u"00:15"_s, u"45"_s, u"2"_s, u"1"_s}}));
}

void TstCsvExport::roster()
{
    test::NetDb db;
    // W1AW is inserted first but listed second, as the roster is sorted by call sign. The NULLs
    // check that missing text comes out empty and a missing arrl as "No"; the line break inside a
    // name must not split its record.
    db.run(u"INSERT INTO members (callsign, Name, location, current, phone, arrl) VALUES "
           "('W1AW', 'Maxim, Hiram', 'Newington', 1, '555-0100', 1), "
           "('K1ABC', 'Line one\nline two', NULL, 0, NULL, NULL)"_s);
    QCOMPARE(records(rosterCsv(db.conn)),
             (QList<QStringList>{{u"Call Sign"_s, u"Name"_s, u"Location"_s, u"Current"_s,
                                  u"Phone"_s, u"Handle"_s, u"ARRL"_s},
                                 {u"K1ABC"_s, u"Line one\nline two"_s, QString(), u"No"_s,
                                  QString(), QString(), u"No"_s},
                                 {u"W1AW"_s, u"Maxim, Hiram"_s, u"Newington"_s, u"Yes"_s,
                                  u"555-0100"_s, QString(), u"Yes"_s}}));
}

void TstCsvExport::fileIsUtf8WithMark()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"roster.csv"_s);
    writeCsvFile(path, csvRecord({u"Zoë"_s, u"a,b"_s}));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The first three bytes are the UTF-8 byte order mark, and C3 AB is the letter ë. Only the
    // field with a comma is quoted. The file is opened without Text mode, so the \r\n is compared
    // as it was written.
    QCOMPARE(file.readAll(), QByteArray("\xEF\xBB\xBFZo\xC3\xAB,\"a,b\"\r\n"));

    // Missing folders are not created; the failure reaches the caller as an IoError.
    QVERIFY_THROWS_EXCEPTION(IoError, writeCsvFile(dir.filePath(u"no/such/folder.csv"_s), {}));
}

void TstCsvExport::readsAnotherLoggersFile()
{
    // The headers differ from the program's own in case and wording: "CALL SIGN", "QTH" for the
    // location, "Time In" for the time. The leading byte order mark must not become part of the
    // first header, or the time column wouldn't be found.
    const QString text = u"\uFEFFTime In,CALL SIGN,Name,QTH,Notes\r\n"
                         "7:02 PM,w1aw,\"Maxim, Hiram\",Newington,\r\n"
                         ",,,,\r\n"
                         "19:05,K1ABC,Pat,,mobile\r\n"
                         "soon,N1XYZ\r\n"_s;
    const CsvCheckinRows read = checkinRowsFromCsv(text);
    QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
    QCOMPARE(read.rows.size(), 3);
    QCOMPARE(read.rows[0].line, 2);
    QCOMPARE(read.rows[0].callsign, u"W1AW"_s);
    QCOMPARE(read.rows[0].name, u"Maxim, Hiram"_s);
    QCOMPARE(read.rows[0].location, u"Newington"_s);
    // "7:02 PM" and "19:05" are both understood, in the same file.
    QCOMPARE(read.rows[0].time, QTime(19, 2));
    QCOMPARE(read.rows[1].line, 4); // the empty line is passed over
    QCOMPARE(read.rows[1].time, QTime(19, 5));
    QCOMPARE(read.rows[2].callsign, u"N1XYZ"_s); // a short row: what it lacks is empty
    // "soon" is no time, but that doesn't cost the row: the check-in is kept with an invalid time.
    QVERIFY(!read.rows[2].time.isValid());
    QVERIFY(read.rows[2].name.isEmpty());
}

void TstCsvExport::refusesAFileWithoutCalls_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    QTest::newRow("no call column") << u"Name,QTH\r\nPat,Here\r\n"_s
                                    << u"No call sign column: the first line must name one "
                                       "(\"Call Sign\")."_s;
    QTest::newRow("empty") << QString() << u"The file is empty."_s;
    QTest::newRow("broken") << u"Call\r\n\"W1AW\r\n"_s
                            << u"Line 2: a quoted field is not closed."_s;
}

void TstCsvExport::refusesAFileWithoutCalls()
{
    QFETCH(QString, text);
    QFETCH(QString, error);
    const CsvCheckinRows read = checkinRowsFromCsv(text);
    QCOMPARE(read.error, error);
    // An error comes with no rows at all, so a caller can't import part of a broken file.
    QVERIFY(read.rows.isEmpty());
}

QTEST_GUILESS_MAIN(TstCsvExport)
#include "tst_csvexport.moc"
