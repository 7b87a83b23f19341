// The slips that turn one call sign into another, and call-sign patterns.
#include "core/licence/callslips.h"

#include <QtTest>
#include <map>
#include <string>

using namespace vandrel::licence;

// Checks slipCost on single pairs, then against forEachSlip, and the pattern functions on their
// own.
class TestCallSlips : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cost_data();
    void cost();
    void everySlipIsOffered();
    void wildcards_data();
    void wildcards();
};

// Each row gives what was typed, what was meant and the expected cost. Several kinds of slip can
// fit one pair, and the row then fixes which of them counts. A cost of 0 means that the two are
// not exactly one slip apart.
void TestCallSlips::cost_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("meant");
    QTest::addColumn<int>("cost");

    QTest::newRow("O for zero") << "W1OAB"
                                << "W10AB" << slip::LookAlike;
    QTest::newRow("zero for O") << "K0W"
                                << "KOW" << slip::LookAlike;
    QTest::newRow("5 for S") << "N5X"
                             << "NSX" << slip::LookAlike;
    QTest::newRow("8 for B") << "KB8ZZ"
                             << "KBBZZ" << slip::LookAlike;
    // M and N are also neighbours on the keyboard, yet the pair counts as SoundAlike and not as
    // NextKey.
    QTest::newRow("M heard for N") << "K1MX"
                                   << "K1NX" << slip::SoundAlike;
    QTest::newRow("D heard for B") << "KD1AB"
                                   << "KB1AB" << slip::SoundAlike;
    QTest::newRow("swapped") << "W1WA"
                             << "W1AW" << slip::Swapped;
    // Q lies beside W, unlike P in the row "any other change", which gets the general cost.
    QTest::newRow("next key") << "W1AQ"
                              << "W1AW" << slip::NextKey;
    QTest::newRow("typed twice") << "W1AAW"
                                 << "W1AW" << slip::Doubled;
    // Dropping either K gives the same text, so it doesn't matter which of the two is taken as the
    // extra one.
    QTest::newRow("typed twice, the run's first") << "KK1ZX"
                                                  << "K1ZX" << slip::Doubled;
    QTest::newRow("a key beside added") << "W1AWE"
                                        << "W1AW" << slip::AddedBeside;
    QTest::newRow("a key beside the one before added") << "W1QAW"
                                                       << "W1AW" << slip::AddedBeside;
    QTest::newRow("any other added") << "W1AWX"
                                     << "W1AW" << slip::Added;
    QTest::newRow("one left out") << "W1W"
                                  << "W1AW" << slip::LeftOut;
    QTest::newRow("double typed once") << "K1ZX"
                                       << "K1ZZX" << slip::LeftOut;
    QTest::newRow("any other change") << "W1AP"
                                      << "W1AW" << slip::Changed;
    // Equal texts also give 0, so a caller can't tell them from texts too far apart by the cost
    // alone.
    QTest::newRow("the same") << "W1AW"
                              << "W1AW" << 0;
    QTest::newRow("two changes") << "W2AQ"
                                 << "W1AW" << 0;
    // Only neighbouring characters count as swapped. Here three positions differ, so no single
    // slip leads from one to the other.
    QTest::newRow("two apart swapped") << "WA1W"
                                       << "W1WA" << 0;
    QTest::newRow("two longer") << "W1"
                                << "W1AW" << 0;
    // The direction matters: a character missing from the typed text is LeftOut, and the reverse
    // pair in the next row is Added.
    QTest::newRow("empty and one") << ""
                                   << "W" << slip::LeftOut;
    QTest::newRow("one and empty") << "W"
                                   << "" << slip::Added;
}

void TestCallSlips::cost()
{
    QFETCH(QString, typed);
    QFETCH(QString, meant);
    QFETCH(int, cost);
    QCOMPARE(slipCost(typed.toStdString(), meant.toStdString()), cost);
}

// What the licence data is searched with (every text one slip away) finds each call the roster
// scan finds, at the same cost.
void TestCallSlips::everySlipIsOffered()
{
    for (const std::string typed : {"W1AQ", "KB8ZZ", "N0O", "AA1A"}) {
        std::map<std::string, int> offered;
        // One text can be reached in more than one way: dropping either of the first two letters
        // of "AA1A" gives "A1A". The lowest cost is kept, to be compared with slipCost.
        forEachSlip(typed, [&](std::string_view text, int cost) {
            auto [it, added] = offered.try_emplace(std::string(text), cost);
            if (!added)
                it->second = std::min(it->second, cost);
        });
        // Nothing may be offered at a cost that slipCost doesn't confirm.
        for (const auto& [text, cost] : offered)
            QCOMPARE(slipCost(typed, text), cost);
        // The other direction: each of these calls that slipCost puts one slip away must have been
        // offered. For "N0O" these include "NO0", with its last two swapped, and "NOO", with a
        // look-alike. Pairs with cost 0 are passed over.
        for (const std::string meant : {"W1AW", "W1A", "KB8Z", "KBB8ZZ", "NO0", "NOO", "A1AA"})
            if (const int cost = slipCost(typed, meant); cost > 0)
                QVERIFY2(offered.count(meant) && offered[meant] == cost, meant.c_str());
    }
}

// A question mark stands for exactly one character and a star for any run, the empty one included.
// The pattern must cover the whole text, so "KB8*" doesn't match "AKB8Z".
void TestCallSlips::wildcards_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("matches");

    QTest::newRow("one character") << "W1?W"
                                   << "W1AW" << true;
    QTest::newRow("one character is one") << "W1?W"
                                          << "W1AAW" << false;
    QTest::newRow("one character is not none") << "W1?W"
                                               << "W1W" << false;
    QTest::newRow("run") << "KB8*"
                         << "KB8ZZZ" << true;
    QTest::newRow("empty run") << "KB8*"
                               << "KB8" << true;
    QTest::newRow("whole text") << "KB8*"
                                << "AKB8Z" << false;
    QTest::newRow("leading run") << "*ZZ"
                                 << "KB8ZZ" << true;
    // If the second star takes only "A", the last Z matches in the middle and "BZ" is left over.
    // The matcher must go back and let that star take "AZB".
    QTest::newRow("run needs going back") << "K*Z*Z"
                                          << "KZAZBZ" << true;
    QTest::newRow("run and one") << "*?"
                                 << "" << false;
    QTest::newRow("only a run") << "*"
                                << "" << true;
    // Brackets don't form a set of characters here, as they would in a shell pattern; "W[1]" would
    // then match "W1".
    QTest::newRow("brackets are plain") << "W[1]"
                                        << "W1" << false;
}

void TestCallSlips::wildcards()
{
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QFETCH(bool, matches);
    // A pattern with a star must be recognized as one. The row with brackets has no star and
    // passes through the second half of the condition.
    QVERIFY(hasWildcard(pattern) || !pattern.contains(u'*'));
    QCOMPARE(matchesWildcard(pattern.toStdString(), text.toStdString()), matches);
}

QTEST_GUILESS_MAIN(TestCallSlips)
#include "tst_callslips.moc"
