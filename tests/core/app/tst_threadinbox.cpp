#include "core/app/threadinbox.h"

#include <QTest>
#include <QThread>
#include <thread>
#include <vector>

using vandrel::ThreadInbox;
using namespace Qt::Literals::StringLiterals;

class TestThreadInbox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyCallArrivesInOrder();
    void callPostedWhileDeliveringArrives();
};

void TestThreadInbox::everyCallArrivesInOrder()
{
    // Several helpers post at once while the owner delivers: no call is lost or run twice,
    // each helper's calls run in the order it posted them, and all on the owner's thread.
    constexpr int helpers = 4;
    constexpr int perHelper = 20000;
    ThreadInbox inbox;
    std::vector<int> next(helpers, 0);
    int outOfOrder = 0;
    int offThread = 0;
    int delivered = 0;
    std::vector<std::thread> threads;
    for (int h = 0; h < helpers; ++h) {
        threads.emplace_back([&, h] {
            for (int i = 0; i < perHelper; ++i) {
                inbox.post([&, h, i] {
                    if (next[h] != i)
                        ++outOfOrder;
                    next[h] = i + 1;
                    if (QThread::currentThread() != thread())
                        ++offThread;
                    ++delivered;
                });
            }
        });
    }
    QTRY_COMPARE_WITH_TIMEOUT(delivered, helpers * perHelper, 30000);
    for (std::thread& t : threads)
        t.join();
    QCOMPARE(outOfOrder, 0);
    QCOMPARE(offThread, 0);
    // Nothing more comes afterwards.
    QTest::qWait(50);
    QCOMPARE(delivered, helpers * perHelper);
}

void TestThreadInbox::callPostedWhileDeliveringArrives()
{
    // A call posted from inside a delivery (from the owner, or from a helper meanwhile) is not
    // taken by the delivery under way and must wake the inbox again.
    ThreadInbox inbox;
    QStringList seen;
    inbox.post([&] {
        seen << u"first"_s;
        inbox.post([&] { seen << u"from the delivery"_s; });
        std::thread([&] { inbox.post([&] { seen << u"from a helper"_s; }); }).join();
    });
    QTRY_COMPARE(seen.size(), 3);
    QCOMPARE(seen, (QStringList{u"first"_s, u"from the delivery"_s, u"from a helper"_s}));
}

QTEST_GUILESS_MAIN(TestThreadInbox)
#include "tst_threadinbox.moc"
