// CSV written as RFC 4180 says and read back, with the line ends and quoting that files from
// spreadsheets and other loggers use, and malformed text refused with its line.
#include "core/text/csv.h"

#include <QtTest>

using namespace vandrel;
using Records = QList<QStringList>;
using namespace Qt::Literals::StringLiterals;

class TstCsv : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writes_data();
    void writes();
    void roundTrip();
    void reads_data();
    void reads();
    void refuses_data();
    void refuses();
};

void TstCsv::writes_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("want");
    QTest::newRow("plain") << QStringList{u"W1AW"_s, u"Hiram Maxim"_s} << u"W1AW,Hiram Maxim\r\n"_s;
    QTest::newRow("comma") << QStringList{u"Smith, John"_s, u"x"_s} << u"\"Smith, John\",x\r\n"_s;
    // The field holds two quotes, so each is doubled and the whole field is wrapped. The second
    // stands at the field's very end, which gives three in a row there: two for the doubled quote
    // and one that closes the field.
    QTest::newRow("quote") << QStringList{u"mobile \"I-75\""_s} << u"\"mobile \"\"I-75\"\"\"\r\n"_s;
    QTest::newRow("new line") << QStringList{u"a\nb"_s, u"c\rd"_s} << u"\"a\nb\",\"c\rd\"\r\n"_s;
    // An empty field needs no quotes when commas mark it: three of them make two commas and the
    // line end.
    QTest::newRow("empty fields") << QStringList{u""_s, u""_s, u""_s} << u",,\r\n"_s;
    QTest::newRow("accents") << QStringList{u"Zoë Müller"_s} << u"Zoë Müller\r\n"_s;
}

void TstCsv::writes()
{
    QFETCH(QStringList, fields);
    QFETCH(QString, want);
    QCOMPARE(csvRecord(fields), want);
}

void TstCsv::roundTrip()
{
    // Record r1 carries a CR LF and quotes inside its fields and r2 a lone comma and an empty
    // field. If the reader split on line ends or commas before looking at the quotes, both the
    // record count and the fields would differ.
    const Records records{{u"callsign"_s, u"name"_s, u"remarks"_s},
                          {u"W1AW"_s, u"Smith, \"Bob\""_s, u"line one\r\nline two"_s},
                          {u"K1ABC"_s, u""_s, u","_s}};
    QString text;
    for (const QStringList& r : records)
        text += csvRecord(r);
    const CsvParse parsed = parseCsv(text);
    QVERIFY2(parsed.error.isEmpty(), qPrintable(parsed.error));
    QCOMPARE(parsed.records, records);
}

void TstCsv::reads_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Records>("want");
    QTest::newRow("LF ends, no final end")
        << u"a,b\nc,d"_s << Records{{u"a"_s, u"b"_s}, {u"c"_s, u"d"_s}};
    // The CR after b ends its record and starts no third, empty one.
    QTest::newRow("CR ends") << u"a\rb\r"_s << Records{{u"a"_s}, {u"b"_s}};
    // A mark left in place would become part of the first heading, which would then no longer
    // equal "call".
    QTest::newRow("byte-order mark")
        << QString(QChar(0xFEFF)) + u"call\r\nW1AW\r\n"_s << Records{{u"call"_s}, {u"W1AW"_s}};
    QTest::newRow("trailing comma") << u"a,\r\n"_s << Records{{u"a"_s, u""_s}};
    // Quotes make the difference to the next row: this line is one record with one empty field,
    // while empty text is no record at all.
    QTest::newRow("quoted empty") << u"\"\"\r\n"_s << Records{{u""_s}};
    QTest::newRow("empty text") << u""_s << Records{};
}

void TstCsv::reads()
{
    QFETCH(QString, text);
    QFETCH(Records, want);
    const CsvParse parsed = parseCsv(text);
    QVERIFY2(parsed.error.isEmpty(), qPrintable(parsed.error));
    QCOMPARE(parsed.records, want);
}

void TstCsv::refuses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    QTest::newRow("unclosed") << u"a,b\r\n\"open\r\nstill"_s
                              << u"Line 2: a quoted field is not closed."_s;
    QTest::newRow("after quote") << u"\"a\"b"_s
                                 << u"Line 1: text after the closing quote of a field."_s;
    QTest::newRow("stray quote")
        << u"x\r\nab\"c"_s << u"Line 2: a quote inside a field that does not start with one."_s;
}

void TstCsv::refuses()
{
    QFETCH(QString, text);
    QFETCH(QString, error);
    QCOMPARE(parseCsv(text).error, error);
}

QTEST_GUILESS_MAIN(TstCsv)
#include "tst_csv.moc"
