// The publish/subscribe hub: delivery on the posting thread to the channel's
// subscribers only, and a dropped subscription that waits for a delivery
// running on another thread.

#include "common/untEventBus.h"

#include <QtTest>
#include <atomic>
#include <thread>

class TestEventBus : public QObject {
    Q_OBJECT
private slots:
    void deliveredOnThePostingThread() {
        TEventBus bus;
        QStringList got;
        std::thread::id on;
        auto a = bus.Subscribe("ReadEvent", [&](const QString& d) {
            got << "a" + d;
            on = std::this_thread::get_id();
        });
        auto b = bus.Subscribe("Other", [&](const QString& d) { got << "b" + d; });
        std::thread poster([&] { bus.Post("ReadEvent", "7"); });
        // Read the id before join(): once joined, the std::thread no longer represents a thread
        // and get_id() would return a default id that matches no thread.
        const auto posterId = poster.get_id();
        poster.join();
        QCOMPARE(got, QStringList{"a7"});
        QVERIFY(on == posterId);
        // Resetting the handle ends the subscription. The later post on the same channel reaches
        // nobody, and the count for "Other" shows that only this channel lost its subscriber.
        a.reset();
        bus.Post("ReadEvent", "8");
        QCOMPARE(got, QStringList{"a7"});
        QCOMPARE(bus.SubscriberCount("ReadEvent"), 0);
        QCOMPARE(bus.SubscriberCount("Other"), 1);
    }

    // The handler spins on the poster thread until release is set 50 ms later. s.reset() on the
    // test thread must therefore block until the handler sets finished.
    void unsubscribeWaitsForARunningDelivery() {
        TEventBus bus;
        std::atomic<bool> inside{false}, release{false}, finished{false};
        auto s = bus.Subscribe("c", [&](const QString&) {
            inside = true;
            while (!release)
                std::this_thread::yield();
            finished = true;
        });
        std::thread poster([&] { bus.Post("c", "x"); });
        // Spin until the handler has started, so that reset() happens while a delivery is running
        // and not before it.
        while (!inside)
            std::this_thread::yield();
        std::thread releaser([&] {
            QThread::msleep(50);
            release = true;
        });
        s.reset();
        // Dropped only once the delivery had ended.
        QVERIFY(finished);
        poster.join();
        releaser.join();
    }

    // The handler drops its own subscription during a delivery. calls stays at 1, so the second
    // post is not delivered. The wait for a running delivery must not deadlock here, or this test
    // would hang.
    void handlerMayDropItsOwnSubscription() {
        TEventBus bus;
        std::unique_ptr<TEventBus::TSubscription> s;
        int calls = 0;
        s = bus.Subscribe("c", [&](const QString&) {
            ++calls;
            s.reset();
        });
        bus.Post("c", "1");
        bus.Post("c", "2");
        QCOMPARE(calls, 1);
    }
};

QTEST_APPLESS_MAIN(TestEventBus)
#include "tst_eventbus.moc"
