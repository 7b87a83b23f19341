// The calls offered for one not found, and for a call-sign pattern: the roster's before the
// licence data's, on real database files.
#include "core/app/clock.h"
#include "core/data/datamodule.h"
#include "core/licence/licencesearch.h"
#include "core/session/meantcalls.h"
#include "testsupport.h"

#include <QtTest>

using namespace vandrel;

namespace {

struct Station
{
    test::TempHome home;
    FixedClock clock{QDateTime(QDate(2026, 7, 3), QTime(9, 5))};
    data::DataModule dm{home.paths(), clock};
    licence::LicenceSearch licences{dm};

    Station()
    {
        dm.openDatabases();
        // One roster call twice (two people under one call), one with a portable suffix.
        // W3XYA is a former member.
        for (const char* call : {"W1AX", "w1ax", "K1ABC", "W1AQ/4", "W3XYA", "W3XYW"}) {
            dm.members.append();
            dm.members.setValue(QStringLiteral("callsign"), QString::fromLatin1(call));
            dm.members.setValue(QStringLiteral("Name"), QStringLiteral("Someone"));
            dm.members.setValue(QStringLiteral("current"), qstrcmp(call, "W3XYA") != 0);
            dm.members.post();
        }
        dm.licenceDb.exec(QStringLiteral(
            "INSERT INTO HEN (callsign, name, status) VALUES ('W1AW', 'A', 'A'), ('W1AS', 'B', "
            "'A'),"
            " ('W1AZ', 'C', 'E'), ('W1A', 'D', 'A'), ('K1ABC', 'E', 'A'), ('K1ABD', 'F', 'A'),"
            " ('W2AQ', 'G', 'A'), ('N1AQ', 'H', 'A');"));
    }

    QStringList offered(const std::vector<CallChoice>& choices) const
    {
        QStringList texts;
        for (const CallChoice& c : choices)
            texts << c.callsign + (c.onRoster ? QStringLiteral(" roster") : QString());
        return texts;
    }
};

} // namespace

class TestMeantCalls : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rosterFirst();
    void patterns();
};

void TestMeantCalls::rosterFirst()
{
    Station st;
    // W1AX is a costly slip (X for Q) but on the roster: it comes first, once. Then the licence
    // data, cheapest first: keys beside the one typed (Q hit with the A beside it, W for Q, 2
    // for 1), then other changes, an active licence before the expired W1AZ.
    QCOMPARE(
        st.offered(meantCalls(st.dm.members, st.licences, licence::Service::Ham, u"w1aq"_qs, 7)),
        (QStringList{u"W1AX roster"_qs, u"W1A"_qs, u"W1AW"_qs, u"W2AQ"_qs, u"N1AQ"_qs, u"W1AS"_qs,
                     u"W1AZ"_qs}));
    // Of two keys beside the one typed, the current member's call first.
    QCOMPARE(st.offered(meantCalls(st.dm.members, st.licences, licence::Service::Ham, u"W3XYQ"_qs)),
             (QStringList{u"W3XYW roster"_qs, u"W3XYA roster"_qs}));
    // Five by default.
    QCOMPARE(meantCalls(st.dm.members, st.licences, licence::Service::Ham, u"w1aq"_qs).size(),
             std::size_t(5));
    // A roster call found in the licence data too is offered once, as the roster's.
    QCOMPARE(
        st.offered(meantCalls(st.dm.members, st.licences, licence::Service::Ham, u"K1ABX"_qs, 2)),
        (QStringList{u"K1ABC roster"_qs, u"K1ABD"_qs}));
    QVERIFY(meantCalls(st.dm.members, st.licences, licence::Service::Ham, u"  "_qs).empty());
}

void TestMeantCalls::patterns()
{
    Station st;
    QCOMPARE(st.offered(
                 callsMatching(st.dm.members, st.licences, licence::Service::Ham, u"w1a?"_qs, 10)),
             (QStringList{u"W1AX roster"_qs, u"W1AS"_qs, u"W1AW"_qs, u"W1AZ"_qs}));
    QCOMPARE(
        st.offered(callsMatching(st.dm.members, st.licences, licence::Service::Ham, u"K1*"_qs, 10)),
        (QStringList{u"K1ABC roster"_qs, u"K1ABD"_qs}));
    QCOMPARE(
        st.offered(callsMatching(st.dm.members, st.licences, licence::Service::Ham, u"*"_qs, 2)),
        (QStringList{u"K1ABC roster"_qs, u"W1AQ/4 roster"_qs}));
}

QTEST_GUILESS_MAIN(TestMeantCalls)
#include "tst_meantcalls.moc"
