// The shared bounded retry of a busy register: how often it calls, how long
// it waits and when it gives up, with the clock and the pause driven by the
// test (no test here waits for real time except the window-alive check,
// which only needs one pause).

#include "common/untBusyRetry.h"

#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <deque>

namespace {
// A register that answers from a list, then its last answer forever; a
// clock that moves only when the retry pauses.
struct TScript {
    std::deque<int> answers;
    int calls = 0;
    qint64 now = 0;
    QList<int> pauses;

    std::function<int()> Call() {
        return [this] {
            ++calls;
            const int code = answers.front();
            if (answers.size() > 1)
                answers.pop_front();
            return code;
        };
    }
    TBusyRetry Options() {
        TBusyRetry o;
        o.clock = [this] { return now; };
        o.wait = [this](int ms) {
            pauses << ms;
            now += ms;
        };
        return o;
    }
};
} // namespace

class TestBusyRetry : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void retries_data() {
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<int>("limitMs");
        QTest::addColumn<int>("calls");
        QTest::addColumn<int>("result");
        QTest::newRow("done at once") << QList<int>{0} << kBusyRetryLimitMs << 1 << 0;
        QTest::newRow("an error is not retried") << QList<int>{51} << kBusyRetryLimitMs << 1 << 51;
        QTest::newRow("busy twice, then done")
            << QList<int>{80, 80, 0} << kBusyRetryLimitMs << 3 << 0;
        QTest::newRow("buffer full is busy too")
            << QList<int>{75, 80, 0} << kBusyRetryLimitMs << 3 << 0;
        QTest::newRow("busy, then an error") << QList<int>{80, 69} << kBusyRetryLimitMs << 2 << 69;
        // 60 s at 50 ms: the first try and 1200 more, then the busy answer.
        QTest::newRow("busy for ever: 60 s") << QList<int>{80} << kBusyRetryLimitMs << 1201 << 80;
        QTest::newRow("short limit") << QList<int>{80} << 200 << 5 << 80;
        QTest::newRow("no limit left: one try") << QList<int>{80} << 0 << 1 << 80;
    }
    void retries() {
        QFETCH(QList<int>, answers);
        QFETCH(int, limitMs);
        QFETCH(int, calls);
        QFETCH(int, result);
        TScript s;
        s.answers.assign(answers.begin(), answers.end());
        TBusyRetry o = s.Options();
        o.limitMs = limitMs;
        QCOMPARE(RetryWhileBusy(s.Call(), o), result);
        QCOMPARE(s.calls, calls);
        // 50 ms before every try but the first.
        QCOMPARE(s.pauses.size(), calls - 1);
        QVERIFY(std::all_of(s.pauses.begin(), s.pauses.end(), [](int ms) { return ms == 50; }));
    }

    void ownIdeaOfBusy() {
        TScript s;
        s.answers = {75, 0};
        TBusyRetry o = s.Options();
        o.busy = [](int code) { return code == 80; };
        QCOMPARE(RetryWhileBusy(s.Call(), o), 75);
        QCOMPARE(s.calls, 1);
    }

    // The stop flag ends the retry with the busy answer: checked before each
    // pause and again after it, so a stop pressed during the pause sends
    // nothing more.
    void stopFlag_data() {
        QTest::addColumn<int>("stopAfterCalls");
        QTest::addColumn<bool>("duringPause");
        QTest::addColumn<int>("calls");
        QTest::newRow("stopped before the first pause") << 1 << false << 1;
        QTest::newRow("stopped after three tries") << 3 << false << 3;
        QTest::newRow("stopped during a pause") << 2 << true << 2;
    }
    void stopFlag() {
        QFETCH(int, stopAfterCalls);
        QFETCH(bool, duringPause);
        QFETCH(int, calls);
        TScript s;
        s.answers = {80};
        bool stop = false;
        TBusyRetry o = s.Options();
        const auto wait = o.wait;
        o.wait = [&](int ms) {
            wait(ms);
            if (duringPause && s.calls == stopAfterCalls)
                stop = true;
        };
        o.stopped = [&] {
            if (!duringPause && s.calls == stopAfterCalls)
                stop = true;
            return stop;
        };
        QCOMPARE(RetryWhileBusy(s.Call(), o), 80);
        QCOMPARE(s.calls, calls);
    }

    // The default pause delivers the window's events (here a timer) between
    // tries instead of freezing the window.
    void windowStaysAlive() {
        bool fired = false;
        QTimer::singleShot(0, this, [&] { fired = true; });
        int calls = 0;
        bool firedBeforeSecondTry = false;
        const int code = RetryWhileBusy([&] {
            if (++calls == 2)
                firedBeforeSecondTry = fired;
            return calls < 2 ? 80 : 0;
        });
        QCOMPARE(code, 0);
        QCOMPARE(calls, 2);
        QVERIFY(firedBeforeSecondTry);
    }
};

QTEST_MAIN(TestBusyRetry)
#include "tst_busyretry.moc"
