/*
 * Checks the small text functions for capitals, call signs, numbers, delimited fields and session
 * identifiers against fixed inputs and results. Apart from the three nextfield tests, each check
 * is a pair of slots: the one ending in _data fills a table, and Qt Test runs the other once per
 * row, where QFETCH reads the columns by name. A column's name and type therefore have to agree in
 * both slots. Some checks lean on a second helper: callsignRule builds its wanted message with
 * uppercase, and inttotextRoundTrip reads its text back through texttoint, so a change to one
 * helper can fail the test of another.
 */
#include "core/app/errors.h"
#include "core/text/callsign.h"
#include "core/text/texthelpers.h"

#include <QTest>
#include <limits>

using namespace vandrel;
using namespace Qt::Literals::StringLiterals;

// Several slots bear the name of the function they test. Inside the class the slot hides the free
// function, which is why those calls are written with vandrel:: in front, while nextfield and
// inttotext, which no slot shares a name with, are called plainly.
class TstTextHelpers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void propercase_data();
    void propercase();
    void callsignRule_data();
    void callsignRule();
    void uppercase_data();
    void uppercase();
    void texttoint_data();
    void texttoint();
    void texttointRejects_data();
    void texttointRejects();
    void inttotextRoundTrip_data();
    void inttotextRoundTrip();
    void nextfieldWalksALine();
    void nextfieldWithoutDelimiter();
    void nextfieldLongLine();
    void lastpos_data();
    void lastpos();
    void newsessionid_data();
    void newsessionid();
};

void TstTextHelpers::propercase_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("want");

    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("full stop") << u"ST. LOUIS"_s << u"St. Louis"_s;
    QTest::newRow("hyphen and apostrophe") << u"mary-jo o'neil"_s << u"Mary-Jo O'Neil"_s;
    QTest::newRow("digits first") << u"123 main st"_s << u"123 Main St"_s;
    QTest::newRow("no inner capital") << u"mcdonald"_s << u"Mcdonald"_s;
    QTest::newRow("mixed case") << u"jOHN smith"_s << u"John Smith"_s;
    // The t after the 4 stays small. If a digit counted as a separator, this would come out as
    // "4Th".
    QTest::newRow("digit is no separator") << u"4th AVE"_s << u"4th Ave"_s;
    // Seven different marks, each directly before a small letter: every one of them makes the next
    // letter a capital.
    QTest::newRow("separator ranges") << u"a/b:c@d[e`f{g~h"_s << u"A/B:C@D[E`F{G~H"_s;
    QTest::newRow("edges of the ranges") << u"a!b:c/d"_s << u"A!B:C/D"_s;
    // Call signs typed into a name keep their capitals, whatever case they were typed in.
    QTest::newRow("call signs") << u"K0PAT and wrxz123 net"_s << u"K0PAT And WRXZ123 Net"_s;
    QTest::newRow("portable call")
        << u"km7clv/4 w1aw/m ve3/w1aw"_s << u"KM7CLV/4 W1AW/M VE3/W1AW"_s;
    QTest::newRow("digits are no separators") << u"b0c9d"_s << u"B0C9D"_s;
    // Digits followed by a short ending, as in "3rd", "70CM" or "123B", must not pass for call
    // signs. They are lowered like other words, while the next row has real calls that also begin
    // with a digit.
    QTest::newRow("numbers with endings are no calls")
        << u"1ST 3rd 7PM 70CM 123B main"_s << u"1st 3rd 7pm 70cm 123b Main"_s;
    QTest::newRow("a call may start with a digit") << u"2e0abc 3da0rs"_s << u"2E0ABC 3DA0RS"_s;
    QTest::newRow("roman numerals")
        << u"SMITH, JOHN II; doe iii; roe iv"_s << u"Smith, John II; Doe III; Roe IV"_s;
    // A word is kept in capitals as a numeral only for certain forms: "ii" is, but "vi" and "iiii"
    // are treated as ordinary words. The V after the hyphen would be a capital in any case, since
    // a hyphen separates.
    QTest::newRow("words like numerals") << u"ivy vi iiii ii-v"_s << u"Ivy Vi Iiii II-V"_s;
    QTest::newRow("control chars are no separators") << u"a\tb\nc"_s << u"A\tb\nc"_s;
    // The literal is split after \x7f because a hexadecimal escape takes in every hexadecimal
    // digit that follows, and b is one: written together, it would be read as \x7fb.
    QTest::newRow("DEL is no separator") << u"a\x7f"
                                            u"b"_s
                                         << u"A\x7f"
                                            u"b"_s;
    QTest::newRow("non-ASCII kept, not a separator") << u"josé o'brien"_s << u"José O'Brien"_s;
    // Only ASCII letters change case. The É inside the name is not lowered, while the S after Å
    // is, because Å counts as part of the word and not as a separator.
    QTest::newRow("non-ASCII capital stays") << u"JOSÉ ÅSA"_s << u"JosÉ Åsa"_s;
    QTest::newRow("after non-ASCII stays lower") << u"éCOLE"_s << u"école"_s;
    QTest::newRow("leading blank") << u" van DYKE"_s << u" Van Dyke"_s;
}

void TstTextHelpers::propercase()
{
    QFETCH(QString, text);
    QFETCH(QString, want);
    QCOMPARE(vandrel::propercase(text), want);
}

void TstTextHelpers::callsignRule_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("refusal"); // the reason after "... is not a call sign. "
    // The base call signs wanted for a call with strokes, in order. A call without a stroke has
    // none, and neither has a refused one.
    QTest::addColumn<QStringList>("bases");

    const QString strokes = u"A \"/\" stands between two parts of it."_s;
    const QString needs = u"A call sign holds letters and a digit."_s;
    QTest::newRow("plain") << u"w1aw"_s << QString() << QStringList();
    QTest::newRow("gmrs") << u"WRAB123"_s << QString() << QStringList();
    QTest::newRow("area") << u"KM7CLV/4"_s << QString() << QStringList{u"KM7CLV"_s};
    QTest::newRow("mobile") << u"W1AW/M"_s << QString() << QStringList{u"W1AW"_s};
    // W1AW comes first although VE3 was typed before it, so the order of the result is not the
    // order of typing. In the next row the single letter P is left out, as the 4 and the M are
    // above.
    QTest::newRow("foreign prefix")
        << u"VE3/W1AW"_s << QString() << QStringList{u"W1AW"_s, u"VE3"_s};
    QTest::newRow("two suffixes") << u"W1AW/VE3/P"_s << QString()
                                  << QStringList{u"W1AW"_s, u"VE3"_s};
    QTest::newRow("quote") << u"W1AW/'X"_s << u"Only letters, digits and \"/\" belong in one."_s
                           << QStringList();
    QTest::newRow("blank inside") << u"W1 AW"_s
                                  << u"Only letters, digits and \"/\" belong in one."_s
                                  << QStringList();
    QTest::newRow("letter beyond ASCII")
        << u"WÉ1AW"_s << u"Only letters, digits and \"/\" belong in one."_s << QStringList();
    QTest::newRow("leading stroke") << u"/W1AW"_s << strokes << QStringList();
    QTest::newRow("double stroke") << u"W1AW//4"_s << strokes << QStringList();
    QTest::newRow("letters only") << u"SMITH"_s << needs << QStringList();
    QTest::newRow("digits only") << u"12345"_s << needs << QStringList();
}

void TstTextHelpers::callsignRule()
{
    QFETCH(QString, call);
    QFETCH(QString, refusal);
    QFETCH(QStringList, bases);
    // The refusal quotes the call in capitals, however it was typed, followed by the reason from
    // the table. A row without a reason expects no message at all, which means the call is
    // accepted.
    QCOMPARE(vandrel::callsignRefusal(call),
             refusal.isEmpty() ? QString()
                               : vandrel::uppercase(call) + u" is not a call sign. "_s + refusal);
    QCOMPARE(vandrel::baseCallsigns(call), bases);
}

void TstTextHelpers::uppercase_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("want");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("call sign") << u"k9xyz"_s << u"K9XYZ"_s;
    QTest::newRow("mixed") << u"Wa1/p-x"_s << u"WA1/P-X"_s;
    // Unicode's own rules would turn ß into SS and é into É. Both staying as they are shows that
    // only a to z are raised, so the length of the text does not change either.
    QTest::newRow("non-ASCII unchanged") << u"straße é"_s << u"STRAßE é"_s;
}

void TstTextHelpers::uppercase()
{
    QFETCH(QString, text);
    QFETCH(QString, want);
    QCOMPARE(vandrel::uppercase(text), want);
}

void TstTextHelpers::texttoint_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("want");
    QTest::newRow("empty") << QString() << qint64(0);
    // The cast matters: the column was added as qint64, a bare 0 is an int, and Qt Test stops at a
    // value whose type is not that of its column.
    QTest::newRow("zero") << u"0"_s << qint64(0);
    QTest::newRow("plain") << u"1234"_s << qint64(1234);
    QTest::newRow("leading zeros") << u"007"_s << qint64(7);
    QTest::newRow("plus") << u"+42"_s << qint64(42);
    QTest::newRow("negative") << u"-42"_s << qint64(-42);
    QTest::newRow("above 32 bits") << u"1500000000000"_s << qint64(1500000000000);
    QTest::newRow("largest") << u"9223372036854775807"_s << std::numeric_limits<qint64>::max();
    QTest::newRow("smallest") << u"-9223372036854775808"_s << std::numeric_limits<qint64>::min();
}

void TstTextHelpers::texttoint()
{
    QFETCH(QString, text);
    QFETCH(qint64, want);
    QCOMPARE(vandrel::texttoint(text), want);
}

void TstTextHelpers::texttointRejects_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("letters") << u"abc"_s;
    QTest::newRow("trailing letter") << u"12a"_s;
    QTest::newRow("sign only") << u"-"_s;
    // A single blank is refused although empty text counts as 0, so blanks are not trimmed before
    // the check.
    QTest::newRow("blank") << u" "_s;
    QTest::newRow("inner blank") << u"1 2"_s;
    QTest::newRow("decimal point") << u"1.5"_s;
    QTest::newRow("one past largest") << u"9223372036854775808"_s;
    QTest::newRow("one past smallest") << u"-9223372036854775809"_s;
    QTest::newRow("far too long") << u"99999999999999999999999"_s;
    QTest::newRow("Arabic-Indic digit") << u"١٢"_s;
}

void TstTextHelpers::texttointRejects()
{
    QFETCH(QString, text);
    try {
        vandrel::texttoint(text);
        // Reached only if the text was taken as a number. Without this line such a row would pass,
        // since the comparison below runs only when the error is raised.
        QFAIL("no error raised");
    } catch (const ConvertError& e) {
        QCOMPARE(e.text(), u"'"_s + text + u"' is an invalid integer"_s);
    }
}

void TstTextHelpers::inttotextRoundTrip_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << u"0"_s;
    QTest::newRow("count") << qint64(1234567) << u"1234567"_s;
    QTest::newRow("negative") << qint64(-5) << u"-5"_s;
    // The smallest value has no positive counterpart in 64 bits, so writing it as a minus sign and
    // the negated number would overflow.
    QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << u"-9223372036854775808"_s;
}

void TstTextHelpers::inttotextRoundTrip()
{
    QFETCH(qint64, value);
    QFETCH(QString, text);
    QCOMPARE(inttotext(value), text);
    QCOMPARE(vandrel::texttoint(text), value);
}

void TstTextHelpers::nextfieldWalksALine()
{
    QString line = u"EN|123||KD9ABC|"_s;
    QString remainder = u"untouched"_s;
    // The pipe at the end closes the fourth field and opens no fifth. The two pipes in a row give
    // an empty field, so the calls return EN, 123, nothing and KD9ABC, and after the last one the
    // line and the remainder are both empty.
    const QStringList want{u"EN"_s, u"123"_s, QString(), u"KD9ABC"_s};
    const QStringList rest{u"123||KD9ABC|"_s, u"|KD9ABC|"_s, u"KD9ABC|"_s, QString()};
    for (int i = 0; i < want.size(); ++i) {
        QCOMPARE(nextfield(line, u'|', &remainder), want.at(i));
        QCOMPARE(line, rest.at(i));
        QCOMPARE(remainder, rest.at(i));
    }
    // The line is used up: an empty field, and the remainder stays as it was.
    remainder = u"kept"_s;
    QCOMPARE(nextfield(line, u'|', &remainder), QString());
    QCOMPARE(line, QString());
    QCOMPARE(remainder, u"kept"_s);
}

void TstTextHelpers::nextfieldWithoutDelimiter()
{
    QString line = u"last field"_s;
    QString remainder = u"before"_s;
    QCOMPARE(nextfield(line, u'|', &remainder), u"last field"_s);
    QVERIFY(line.isEmpty());
    // When no delimiter is found, the line is emptied but the remainder is not written, so it
    // still holds whatever was there before the call. Whoever loops over a line should test the
    // line, not the remainder, for its end.
    QCOMPARE(remainder, u"before"_s);

    line = u"a,b"_s;
    QCOMPARE(nextfield(line, u','), u"a"_s); // no remainder wanted
    QCOMPARE(line, u"b"_s);
}

void TstTextHelpers::nextfieldLongLine()
{
    // Licence lines run well past 255 characters; the delimiter is found wherever it is.
    const QString head(300, u'x');
    QString line = head + u"|tail"_s;
    QString remainder;
    QCOMPARE(nextfield(line, u'|', &remainder), head);
    QCOMPARE(line, u"tail"_s);
    QCOMPARE(remainder, u"tail"_s);
}

void TstTextHelpers::lastpos_data()
{
    QTest::addColumn<QChar>("pattern");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("want");
    // Positions count from 1, which leaves 0 free to mean "not found". Here "l_amat" takes 1 to 6,
    // the first stop is at 7, "2024" takes 8 to 11 and the last stop is at 12.
    QTest::newRow("last of several") << QChar(u'.') << u"l_amat.2024.zip"_s << 12;
    QTest::newRow("only one") << QChar(u'.') << u"EN.dat"_s << 3;
    QTest::newRow("first character") << QChar(u'.') << u".cfg"_s << 1;
    QTest::newRow("last character") << QChar(u'.') << u"abc."_s << 4;
    QTest::newRow("none") << QChar(u'.') << u"README"_s << 0;
    QTest::newRow("empty text") << QChar(u'.') << QString() << 0;
    QTest::newRow("beyond 255") << QChar(u'.') << QString(300, u'a') + u".zip"_s << 301;
}

void TstTextHelpers::lastpos()
{
    QFETCH(QChar, pattern);
    QFETCH(QString, text);
    QFETCH(int, want);
    QCOMPARE(vandrel::lastpos(pattern, text), want);
}

void TstTextHelpers::newsessionid_data()
{
    QTest::addColumn<QDateTime>("at");
    QTest::addColumn<QString>("want");
    const auto when = [](int y, int mo, int d, int h, int mi, int s, int ms) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
    };
    QTest::newRow("3 Jul 19:05:09.045") << when(2024, 7, 3, 19, 5, 9, 45) << u"45CE1A9"_s;
    QTest::newRow("12 Jan 10:00:00.000") << when(2024, 1, 12, 10, 0, 0, 0) << u"AB0D10"_s;
    // Two different days give one identifier, so it does not name a session by itself. The net
    // merge tests use this very pair and tell the sessions apart by their date.
    QTest::newRow("2 Nov 10:00:00.000 same as 12 Jan")
        << when(2024, 11, 2, 10, 0, 0, 0) << u"AB0D10"_s;
    QTest::newRow("1 Jan 00:00:00.000") << when(2024, 1, 1, 0, 0, 0, 0) << u"1ADB0"_s;
    QTest::newRow("31 Dec 23:59:59.999") << when(2024, 12, 31, 23, 59, 59, 999) << u"11EAB61CCBF"_s;
    QTest::newRow("year is ignored") << when(1999, 7, 3, 19, 5, 9, 45) << u"45CE1A9"_s;
}

void TstTextHelpers::newsessionid()
{
    QFETCH(QDateTime, at);
    QFETCH(QString, want);
    QCOMPARE(vandrel::newsessionid(at), want);
}

QTEST_GUILESS_MAIN(TstTextHelpers)
#include "tst_texthelpers.moc"
