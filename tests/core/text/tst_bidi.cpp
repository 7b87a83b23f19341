// Text from outside inside a message: it keeps its own direction and cannot reorder the
// message around it, whatever marks it brings.
#include "core/text/bidi.h"

#include <QFont>
#include <QGlyphRun>
#include <QTextLayout>
#include <QtTest>

using namespace Qt::StringLiterals;
using vandrel::boundedBidi;
using vandrel::isolated;

namespace {

const QString RLO = u"\u202E"_s, PDF = u"\u202C"_s, LRE = u"\u202A"_s;
const QString FSI = u"\u2068"_s, PDI = u"\u2069"_s, RLI = u"\u2067"_s;

// Where the character at `index` of a one-line text is drawn, from the left, as Qt lays the
// line out (left to right as a whole, as the message boxes show it).
qreal drawnAt(const QString& text, int index)
{
    QTextLayout layout(text, QFont(u"DejaVu Sans"_s, 12));
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(100000);
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns(index, 1);
    return runs.isEmpty() ? -1 : runs.first().boundingRect().left();
}

} // namespace

class TestBidi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void balancesMarks_data();
    void balancesMarks();
    void messageKeepsItsOrder_data();
    void messageKeepsItsOrder();
};

void TestBidi::balancesMarks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("isolatedText");
    QTest::addColumn<QString>("bounded");
    // Left to right, it cannot turn the message round: left as it is.
    QTest::newRow("plain") << u"W1AW/P \"Ann\" (1)"_s << u"W1AW/P \"Ann\" (1)"_s
                           << u"W1AW/P \"Ann\" (1)"_s;
    QTest::newRow("empty") << QString() << QString() << QString();
    QTest::newRow("Hebrew") << u"\u05E9\u05DC"_s << FSI + u"\u05E9\u05DC"_s + PDI
                            << u"\u05E9\u05DC"_s;
    QTest::newRow("override left open")
        << RLO + u"W1AW"_s << FSI + RLO + u"W1AW"_s + PDF + PDI << RLO + u"W1AW"_s + PDF;
    // A closing mark that would end the isolate early, or an embedding outside, is dropped.
    QTest::newRow("stray closers") << PDI + PDF + u"W1AW"_s << FSI + u"W1AW"_s + PDI << u"W1AW"_s;
    QTest::newRow("closed inside")
        << RLI + u"Ab"_s + PDI << FSI + RLI + u"Ab"_s + PDI + PDI << RLI + u"Ab"_s + PDI;
    // Closing an isolate closes the embedding opened inside it.
    QTest::newRow("embedding inside an isolate")
        << RLI + LRE + u"x"_s + PDI << FSI + RLI + LRE + u"x"_s + PDF + PDI + PDI
        << RLI + LRE + u"x"_s + PDF + PDI;
    QTest::newRow("PDF does not close an isolate")
        << RLI + u"x"_s + PDF << FSI + RLI + u"x"_s + PDI + PDI << RLI + u"x"_s + PDI;
    // Each line on its own: nothing reaches the next.
    QTest::newRow("two lines") << RLO + u"a\nb"_s
                               << FSI + RLO + u"a"_s + PDF + PDI + u"\n"_s + FSI + u"b"_s + PDI
                               << RLO + u"a"_s + PDF + u"\nb"_s;
}

void TestBidi::balancesMarks()
{
    QFETCH(QString, text);
    QFETCH(QString, isolatedText);
    QFETCH(QString, bounded);
    QCOMPARE(isolated(text), isolatedText);
    QCOMPARE(boundedBidi(text), bounded);
    // Balanced text stays as it is.
    QCOMPARE(boundedBidi(isolated(text)), isolated(text));
}

void TestBidi::messageKeepsItsOrder_data()
{
    QTest::addColumn<QString>("outside");
    QTest::newRow("right-to-left override") << RLO + u"W1AW"_s;
    QTest::newRow("override and a stray closer") << PDI + RLO + u"W1AW"_s;
    QTest::newRow("Hebrew name") << u"\u05E9\u05DC\u05D5\u05DD 1"_s;
    QTest::newRow("Arabic name, open embedding") << u"\u202B\u0633\u0627\u0631\u0629"_s;
}

void TestBidi::messageKeepsItsOrder()
{
    QFETCH(QString, outside);
    // "Delete <text>?" as the delete question builds it, and the same with a word after.
    const QString before = u"Delete "_s;
    const QString message = before + isolated(outside) + u"? now"_s;
    const int insideFrom = before.size() + 1;
    const int questionAt = message.indexOf(u"? now"_s);
    const qreal d = drawnAt(message, 0);
    const qreal question = drawnAt(message, questionAt);
    const qreal now = drawnAt(message, questionAt + 2);
    QVERIFY(d >= 0 && question > d && now > question);
    for (int i = insideFrom; i < questionAt; ++i) {
        const qreal x = drawnAt(message, i);
        if (x < 0 || message.at(i).category() == QChar::Other_Format)
            continue;
        QVERIFY2(x > d && x < question,
                 qPrintable(u"character %1 at %2, \"?\" at %3"_s.arg(i).arg(x).arg(question)));
    }
    if (outside.startsWith(RLO)) {
        // Not isolated, the override turns the rest of the line round.
        const QString raw = before + outside + u"? now"_s;
        const int at = raw.indexOf(u"? now"_s);
        QVERIFY(drawnAt(raw, at) < drawnAt(raw, at - 1));
    }
}

QTEST_MAIN(TestBidi)
#include "tst_bidi.moc"
