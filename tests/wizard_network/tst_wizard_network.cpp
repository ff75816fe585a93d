// The work thread and its state, the network-link check and the network
// steps of the wizard: against a scripted driver behind WizardDriver(), then
// end to end against the embedded virtual register and the daemon over TCP.

#include "common/untWorkThread.h"
#include "driver/ResultCodes.h"
#include "ledgra/LedgraComponent.h"
#include "tests/support/DaemonProcess.h"
#include "tests/support/WizardTestSupport.h"
#include "wizard/frame/untController.h"
#include "wizard/frame/untWizardDriver.h"
#include "wizard/search/fmuCheckLAN.h"
#include "wizard/search/fmuEthernetParams.h"
#include "wizard/search/fmuOFDExchangeState.h"
#include "wizard/search/fmuRNDISParams.h"
#include "wizard/search/fmuSelectNetType.h"
#include "wizard/search/fmuWiFiParams.h"
#include "wizard/search/untCheckLANWorkTask.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QTcpServer>
#include <QtTest>
#include <map>

namespace {

// Class id passed to the TWizardFake that owns the TTableFake used by every test here.
constexpr char kFakeClass[] = "{5E0A7D21-3C44-4F7B-9A1E-2B6D8C0F4A93}";

// Answers ReadTable from cells (the last value of a cell's list repeats), so
// a test states the register's tables instead of the order of the reads.
class TTableFake : public FakeLedgra {
public:
    using TCell = std::tuple<int, int, int>;
    // Replaces the whole value list of one cell; the lock matters because ReadTable is answered on
    // a running task's work thread while a test may set cells from the window thread.
    void SetCell(int table, int row, int field, QList<QVariant> values) {
        QMutexLocker l(&FCellLock);
        FCells[{table, row, field}] = std::move(values);
    }
    // The cell is addressed by the TableNumber, RowNumber and FieldNumber set before the call; a
    // cell with several values hands them out in order and keeps its last, e.g. {0, 3, 10} reads
    // 0, 3, 10, 10 and so on; an unset cell queues nothing, so the base class's scripted or
    // default answer stands.
    int Invoke(MethodId id) override {
        if (id == MethodId::ReadTable) {
            const TCell cell{Get(PropertyId::TableNumber).toInt(),
                             Get(PropertyId::RowNumber).toInt(),
                             Get(PropertyId::FieldNumber).toInt()};
            QVariant v;
            {
                QMutexLocker l(&FCellLock);
                auto it = FCells.find(cell);
                if (it != FCells.end() && !it->second.isEmpty())
                    v = it->second.size() > 1 ? it->second.takeFirst() : it->second.first();
            }
            // Both value properties are answered: a string cell gives its text and integer 0, a
            // number gives itself and its decimal text, so a step may read either property.
            if (v.isValid())
                Answer(MethodId::ReadTable, 0,
                       {{PropertyId::ValueOfFieldInteger,
                         v.typeId() == QMetaType::QString ? 0 : v.toInt()},
                        {PropertyId::ValueOfFieldString, v.toString()}});
        }
        // The base class still handles every call, so ReadTable is logged and answered like any
        // other method.
        return FakeLedgra::Invoke(id);
    }
    // The cells written, "table/row/field=value" in order.
    QStringList Writes() const {
        // Replays the log keeping the latest table, row, field and value set; each "Call
        // WriteTable" emits the values in force then, so a number not set again carries over from
        // the previous write, and the value is whichever of the integer or string properties was
        // set last.
        QStringList writes;
        QString table, row, field, value;
        for (const QString& e : Log()) {
            auto take = [&](const char* name, QString& into) {
                const QString prefix = QStringLiteral("Set %1=").arg(QLatin1String(name));
                if (e.startsWith(prefix))
                    into = e.mid(prefix.size());
            };
            take("TableNumber", table);
            take("RowNumber", row);
            take("FieldNumber", field);
            take("ValueOfFieldInteger", value);
            take("ValueOfFieldString", value);
            if (e == QLatin1String("Call WriteTable"))
                writes << QStringLiteral("%1/%2/%3=%4").arg(table, row, field, value);
        }
        return writes;
    }
    // The register's network tables as a test starts from.
    void SetNetwork(int mode, QList<QVariant> dhcpStates, const QList<int>& address, int port) {
        // Table 16 row 1 holds the mode in field 1, the DHCP state list in field 2 and the four
        // address parts in fields 3 to 6; table 21 field 4 holds the port; address.value(i) gives
        // 0 for a missing part.
        SetCell(16, 1, 1, {mode});
        SetCell(16, 1, 2, std::move(dhcpStates));
        for (int i = 0; i < 4; ++i)
            SetCell(16, 1, 3 + i, {address.value(i)});
        SetCell(21, 1, 4, {port});
    }

private:
    QMutex FCellLock;
    std::map<TCell, QList<QVariant>> FCells;
};

// The main window's buttons as the steps switch them.
class TNavWindow : public IWizardWindow {
public:
    // Navigation requests do nothing; only the four enable flags are kept, so tests see what a
    // step switched, and PageByClass finds no page.
    void DoNext() override {}
    void DoPrev() override {}
    void ShowFirstPage() override {}
    bool NextEnabled() const override { return Next; }
    bool PrevEnabled() const override { return Prev; }
    void SetNextEnabled(bool v) override { Next = v; }
    void SetPrevEnabled(bool v) override { Prev = v; }
    void SetHomeEnabled(bool v) override { Home = v; }
    void SetSettingsEnabled(bool v) override { Settings = v; }
    TParamPage* PageByClass(const char*) const override { return nullptr; }
    bool AllEnabled() const { return Next && Prev && Home && Settings; }
    bool NoneEnabled() const { return !Next && !Prev && !Home && !Settings; }
    // All four start enabled; init assigns a fresh window before each test, so no flag carries
    // over between tests.
    bool Next = true, Prev = true, Home = true, Settings = true;
};

// Accepts the message box a step shows and keeps its text.
class TInfoBox {
public:
    // The handler given to TModalAnswer records a QMessageBox's text and accepts the box, so a
    // step's info box does not wait for a user; other widgets are left alone.
    TInfoBox()
        : FAnswer([this](QWidget* w) {
              if (auto* box = qobject_cast<QMessageBox*>(w)) {
                  Text = box->text();
                  box->accept();
              }
          }) {}
    QString Text;

private:
    TModalAnswer FAnswer;
};

// A task whose run waits for its stop flag.
class TWaitingTask : public TWorkThread {
public:
    explicit TWaitingTask(TKey key) : TWorkThread(key) {}
    // Checks the stop flag every 5 ms until it throws; the exception's text becomes the state's
    // text through Stop with false, so a stopped run ends as not succeeded.
    void DoExecute() override {
        State().Start(1);
        try {
            for (;;) {
                State().CheckStopFlag();
                QThread::msleep(5);
            }
        } catch (const EAbort& e) {
            State().Stop(QString::fromUtf8(e.what()), false);
        }
    }
};

// Expected status of a failed check: address, port and the driver's result text for the code, then
// the advice line.
QString ConnectError(const QString& address, int port, int code) {
    return QStringLiteral("Ошибка подключения к : %1:%2, %3 \r\nПроверьте настройки сети")
        .arg(address)
        .arg(port)
        .arg(Ledgra::ResultText(code));
}

QString Connected(const QString& address, int port) {
    return QStringLiteral("Связь успешно установлена: %1:%2\r\nНажмите \"Далее\"")
        .arg(address)
        .arg(port);
}

// Calls the page's Next through RunHandler; tests then look at F.Shown, the fake's log and the
// controller.
void RunNext(TParamPage& page) {
    RunHandler(&page, [&page] { page.Next(); });
}

// The widget is shown before OnShow runs, and OnShow also goes through RunHandler.
void ShowStep(TParamPage& page) {
    page.show();
    RunHandler(&page, [&page] { page.OnShow(); });
}

// A port nobody listens on.
int ClosedPort() {
    // Listening on port 0 makes the system pick a free port; closing right after leaves it with no
    // listener.
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const int port = s.serverPort();
    s.close();
    return port;
}

// Starts vregisterd serving the register of a folder on a free loopback
// port: that port, or 0 when it does not serve on 127.0.0.1.
int StartDaemon(DaemonProcess& daemon, const QString& dataDir) {
    if (!daemon.Start(QStringLiteral(VREGISTERD_PATH), dataDir,
                      {QStringLiteral("--port"), QStringLiteral("0")}))
        return 0;
    const bool loopback =
        daemon.Output().startsWith(QStringLiteral("vregisterd: слушает 127.0.0.1:"));
    return loopback ? daemon.TcpPort() : 0;
}

} // namespace

class TstWizardNetwork : public QObject {
    Q_OBJECT
    TWizardFake<TTableFake> F{kFakeClass};
    TNavWindow FWindow;

    TTableFake& Fake() { return *F.Fake; }

private slots:
    void initTestCase() { F.RegisterWithVirtualRegister(); }
    void init() {
        // A fresh TNavWindow puts all four flags back on before it is handed to F.Init.
        FWindow = TNavWindow();
        F.Init(&FWindow);
    }
    void cleanup() { F.Cleanup(); }

    void taskStateProgress_data();
    void taskStateProgress();
    void taskStateEnds_data();
    void taskStateEnds();
    void workThreadCompletesOnWindowThread();
    void workThreadStopWhileWaiting();
    void workThreadErrorReachesTheWindow();

    void lanCheck_data();
    void lanCheck();
    void lanCheckCancelledDuringDhcpWait();

    void selectNetType_data();
    void selectNetType();
    void settingsWrites_data();
    void settingsWrites();
    void settingsRejectWrongInput_data();
    void settingsRejectWrongInput();
    void settingsShowRegisterValues();
    void exchangeState_data();
    void exchangeState();

    void checkStepRepeatsAfterFailure();
    void checkStepStopDuringDhcpWait();
    void checkStepDestroyedWhileRunning();

    void endToEndEthernetCheck_data();
    void endToEndEthernetCheck();
    void endToEndDhcpCheck();
    void endToEndStopDuringDhcpWait();
};

// ---------------------------------------------------------------- TTaskState

void TstWizardNetwork::taskStateProgress_data() {
    // Percents is done * 100 / count in whole numbers, e.g. 1 of 3 gives 33; a count of 0 gives 0
    // whatever was done, and an estimate exists only for a positive percentage, so 1 of 1000, 0
    // percent, has none.
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("done");
    QTest::addColumn<int>("percents");
    QTest::addColumn<bool>("estimates");
    QTest::newRow("no items") << 0 << 0 << 0 << false;
    QTest::newRow("no items, progress") << 0 << 3 << 0 << false;
    QTest::newRow("1 of 2") << 2 << 1 << 50 << true;
    QTest::newRow("1 of 3 drops the fraction") << 3 << 1 << 33 << true;
    QTest::newRow("all") << 4 << 4 << 100 << true;
    // Below one percent: no estimate, and no division by zero.
    QTest::newRow("1 of 1000") << 1000 << 1 << 0 << false;
}

// The remaining time is 0 while idle and after Stop; between those, the 30 ms wait is checked
// against a 25 ms floor, leaving a few ms of slack.
void TstWizardNetwork::taskStateProgress() {
    QFETCH(int, count);
    QFETCH(int, done);
    QFETCH(int, percents);
    QFETCH(bool, estimates);
    TTaskState s;
    QCOMPARE(s.TimeRemain(), qint64(0)); // idle
    s.Start(count);
    s.StepProgress(done);
    QCOMPARE(s.Percents(), percents);
    QTest::qWait(30);
    const qint64 elapsed = s.TimeElapsed();
    QVERIFY(elapsed >= 25);
    const qint64 remain = s.TimeRemain();
    if (!estimates) {
        QCOMPARE(remain, qint64(0));
    } else {
        // elapsed * 100 / percents - elapsed, within the tick of the two reads
        const qint64 expected = elapsed * 100 / percents - elapsed;
        // A drift of up to 5 ms in elapsed between the two reads grows by 100 / percents in the
        // estimate, so the allowance is 10 ms at 50 percent and 15 at 33; e.g. 30 ms elapsed at 50
        // percent expects 30 ms remaining.
        QVERIFY2(qAbs(remain - expected) <= 5 * 100 / percents,
                 qPrintable(QStringLiteral("%1 vs %2").arg(remain).arg(expected)));
    }
    s.Stop(QStringLiteral("x"), true);
    QCOMPARE(s.TimeRemain(), qint64(0)); // no longer running
}

// how selects the ending: 0 Success, 1 Fail, 2 UserCancel, 3 Stop with false; Fail shows the
// generic text and keeps its reason in FailedInfo, UserCancel puts a cancel text in both and marks
// the cancel, and Stop puts its text in both.
void TstWizardNetwork::taskStateEnds_data() {
    QTest::addColumn<int>("how");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("succeeded");
    QTest::addColumn<QString>("failedInfo");
    QTest::addColumn<bool>("cancelled");
    QTest::newRow("Success") << 0 << "готово" << true << "" << false;
    QTest::newRow("Fail") << 1 << "Ошибка" << false << "нет ответа" << false;
    QTest::newRow("UserCancel") << 2 << "Операция отменена" << false
                                << "Операция отменена пользователем" << true;
    QTest::newRow("Stop failed") << 3 << "прервано" << false << "прервано" << false;
}

// The success text is set before the run for the success row to check; after any ending the state
// is completed and not running, and CheckStopFlag throws ETaskAborted until the next Start clears
// completion, cancel, failure text and the stop request.
void TstWizardNetwork::taskStateEnds() {
    QFETCH(int, how);
    QFETCH(QString, text);
    QFETCH(bool, succeeded);
    QFETCH(QString, failedInfo);
    QFETCH(bool, cancelled);
    TTaskState s;
    s.SetSuccessText(QStringLiteral("готово"));
    s.Start(2);
    QVERIFY(s.IsRunning());
    // No ending has happened yet, so this must not throw.
    s.CheckStopFlag(); // nothing asked yet
    switch (how) {
    case 0:
        s.Success();
        break;
    case 1:
        s.Fail(QStringLiteral("нет ответа"));
        break;
    case 2:
        s.UserCancel();
        break;
    default:
        s.Stop(QStringLiteral("прервано"), false);
    }
    QCOMPARE(s.Text(), text);
    QCOMPARE(s.Succeeded(), succeeded);
    QCOMPARE(s.FailedInfo(), failedInfo);
    QCOMPARE(s.UserCancelled(), cancelled);
    QVERIFY(s.Completed());
    QVERIFY(!s.IsRunning());
    QVERIFY_THROWS_EXCEPTION(ETaskAborted, s.CheckStopFlag());
    // The next run starts clean.
    s.Start(1);
    QVERIFY(!s.Completed() && !s.UserCancelled() && s.FailedInfo().isEmpty());
    s.CheckStopFlag();
}

// ---------------------------------------------------------------- TWorkThread

void TstWizardNetwork::workThreadCompletesOnWindowThread() {
    // Records the thread DoExecute ran on and ends with full progress.
    struct TRecordingTask : TWorkThread {
        explicit TRecordingTask(TKey key) : TWorkThread(key) {}
        void DoExecute() override {
            State().Start(1);
            State().StepProgress(1);
            ran = QThread::currentThread();
            State().Success();
        }
        QThread* ran = nullptr;
    };
    // The same task runs twice: Execute runs DoExecute off the test's thread, and OnCompleted
    // arrives on the test's thread with the task itself, after Started() has turned false;
    // QTRY_COMPARE keeps processing events while it waits.
    auto owned = MakeTask<TRecordingTask>();
    auto& task = *owned;
    QThread* completedOn = nullptr;
    int completions = 0;
    task.OnCompleted = [&](TWorkThread* t) {
        QCOMPARE(t, static_cast<TWorkThread*>(owned.get()));
        completedOn = QThread::currentThread();
        ++completions;
        QVERIFY(!t->Started());
    };
    for (int run = 1; run <= 2; ++run) {
        task.Execute();
        QTRY_COMPARE(completions, run);
        QVERIFY(task.ran && task.ran != QThread::currentThread());
        QCOMPARE(completedOn, QThread::currentThread());
        QCOMPARE(task.State().Percents(), 100);
    }
}

void TstWizardNetwork::workThreadStopWhileWaiting() {
    // TWaitingTask runs until stopped, so Stop from the window thread ends it with the cancel text
    // and no success; a second Stop on the finished task changes nothing.
    auto owned = MakeTask<TWaitingTask>();
    TWaitingTask& task = *owned;
    int completions = 0;
    task.OnCompleted = [&](TWorkThread*) { ++completions; };
    task.Execute();
    QTRY_VERIFY(task.State().IsRunning());
    task.Stop(); // returns: the wait keeps the window's queue moving
    QTRY_COMPARE(completions, 1);
    QCOMPARE(task.State().Text(), QStringLiteral("Операция отменена"));
    QVERIFY(!task.State().Succeeded());
    QVERIFY(!task.Started());
    task.Stop(); // nothing running: nothing happens
    QCOMPARE(completions, 1);

    // A task destroyed while it runs never reports to its dead owner.
    {
        // Ending the state here makes the loop's next CheckStopFlag throw, and the task is
        // destroyed as the block closes; the 50 ms wait gives a queued completion time to arrive,
        // yet the count stays 1.
        auto running = MakeTask<TWaitingTask>();
        TWaitingTask& t2 = *running;
        t2.OnCompleted = [&](TWorkThread*) { ++completions; };
        t2.Execute();
        QTRY_VERIFY(t2.State().IsRunning());
        t2.State().Stop(QStringLiteral("конец"), false);
    }
    QTest::qWait(50);
    QCOMPARE(completions, 1);
}

// A run that raises ends as failed, its error's text reaching the window
// thread in the state the step reads.
void TstWizardNetwork::workThreadErrorReachesTheWindow() {
    // Fails after one of two steps; the EError turns into a failed ending, with "Ошибка" as the
    // text and the exception message as FailedInfo, delivered on the test's thread.
    struct TFailingTask : TWorkThread {
        explicit TFailingTask(TKey key) : TWorkThread(key) {}
        void DoExecute() override {
            State().Start(2);
            State().StepProgress(1);
            throw EError(QStringLiteral("Порт занят другой программой"));
        }
    };
    auto task = MakeTask<TFailingTask>();
    QThread* completedOn = nullptr;
    task->OnCompleted = [&](TWorkThread*) { completedOn = QThread::currentThread(); };
    task->Execute();
    QTRY_VERIFY(completedOn);
    QCOMPARE(completedOn, QThread::currentThread());
    QVERIFY(task->State().Completed());
    QVERIFY(!task->State().Succeeded());
    QVERIFY(!task->State().IsRunning());
    QCOMPARE(task->State().Text(), QStringLiteral("Ошибка"));
    QCOMPARE(task->State().FailedInfo(), QStringLiteral("Порт занят другой программой"));
}

// ---------------------------------------------------------------- the check

void TstWizardNetwork::lanCheck_data() {
    // mode is table 16 field 1, 1 static and 0 DHCP; dhcpStates are the values field 2 reads in
    // turn, the check going on once it reads 10; stateReads counts those reads and tableReads all
    // ReadTable calls: static reads six cells (mode, four address parts, port), and each state
    // read adds one, e.g. {0, 3, 10} gives 6 + 3 = 9.
    QTest::addColumn<bool>("rndis");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<QVariant>>("dhcpStates");
    QTest::addColumn<int>("ecrCode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("stateReads");
    QTest::addColumn<int>("tableReads");
    QTest::addColumn<int>("percents");

    const QString ok = Connected(QStringLiteral("10.0.0.5"), 7778);
    QTest::newRow("static address") << false << 1 << QList<QVariant>{0} << 0 << ok << 0 << 6 << 100;
    QTest::newRow("DHCP at 10 on the first read")
        << false << 0 << QList<QVariant>{10} << 0 << ok << 1 << 7 << 100;
    QTest::newRow("DHCP after a wait")
        << false << 0 << QList<QVariant>{0, 3, 10} << 0 << ok << 3 << 9 << 100;
    // A failing GetECRStatus ends the check with the connect error and progress at 50.
    QTest::newRow("unreachable") << false << 1 << QList<QVariant>{0} << int(RC::NoLink)
                                 << ConnectError(QStringLiteral("10.0.0.5"), 7778, int(RC::NoLink))
                                 << 0 << 6 << 50;
    // RNDIS reads no cell and dials the controller's IP and TCPPort instead.
    QTest::newRow("RNDIS takes the step's address")
        << true << 0 << QList<QVariant>{0} << 0
        << Connected(QStringLiteral("192.168.137.111"), 7779) << 0 << 0
        << 50; // the address step of the count is skipped
}

// The controller's IP and port are set on every row but only the RNDIS row dials them.
void TstWizardNetwork::lanCheck() {
    QFETCH(bool, rndis);
    QFETCH(int, mode);
    QFETCH(QList<QVariant>, dhcpStates);
    QFETCH(int, ecrCode);
    QFETCH(QString, text);
    QFETCH(int, stateReads);
    QFETCH(int, tableReads);
    QFETCH(int, percents);
    Controller().IsRNDIS = rndis;
    Controller().IP = QStringLiteral("192.168.137.111");
    Controller().TCPPort = 7779;
    Fake().SetNetwork(mode, dhcpStates, {10, 0, 0, 5}, 7778);
    Fake().DefaultAnswer(MethodId::GetECRStatus, ecrCode);

    auto owned = MakeTask<TCheckLANWorkTask>();
    TCheckLANWorkTask& task = *owned;
    bool completed = false;
    task.OnCompleted = [&](TWorkThread*) { completed = true; };
    task.Execute();
    QTRY_VERIFY(completed);

    QCOMPARE(task.State().Text(), text);
    QCOMPARE(task.State().Succeeded(), ecrCode == 0);
    QCOMPARE(task.State().Percents(), percents);
    QCOMPARE(Fake().CallCount(MethodId::ReadTable), tableReads);
    QCOMPARE(Fake().Log().count(QStringLiteral("Set FieldNumber=2")), stateReads);
    // The wizard's link is dropped, then a TCP link of its own is tried once
    // and dropped again.
    const QStringList log = Fake().Log();
    // The probe is found by its ConnectionType=6 setting; probe > 0 guarantees an entry before it,
    // where the Disconnect is expected.
    const int probe = int(log.indexOf(QStringLiteral("Set ConnectionType=6")));
    QVERIFY(probe > 0);
    QCOMPARE(log.mid(probe - 1, 7),
             (QStringList{
                 QStringLiteral("Call Disconnect"), QStringLiteral("Set ConnectionType=6"),
                 QStringLiteral("Set UseIPAddress=0"),
                 QStringLiteral("Set ComputerName=%1")
                     .arg(rndis ? QStringLiteral("192.168.137.111") : QStringLiteral("10.0.0.5")),
                 QStringLiteral("Set TCPPort=%1").arg(rndis ? 7779 : 7778),
                 QStringLiteral("Set TCPConnectionTimeout=10000"),
                 QStringLiteral("Call GetECRStatus")}));
    // Whatever the outcome, the last call drops the link again.
    QCOMPARE(log.last(), QStringLiteral("Call Disconnect"));
}

// A state cell repeating 0 keeps the check waiting for DHCP; Stop during that wait ends it as
// cancelled by the user, before any status query.
void TstWizardNetwork::lanCheckCancelledDuringDhcpWait() {
    Fake().SetNetwork(0, {0}, {10, 0, 0, 5}, 7778);
    auto owned = MakeTask<TCheckLANWorkTask>();
    TCheckLANWorkTask& task = *owned;
    bool completed = false;
    task.OnCompleted = [&](TWorkThread*) { completed = true; };
    task.Execute();
    QTRY_COMPARE(task.State().Text(), QStringLiteral("Ожидание получения IP адреса..."));
    task.Stop();
    QTRY_VERIFY(completed);
    QCOMPARE(task.State().Text(), QStringLiteral("Операция отменена"));
    QVERIFY(task.State().UserCancelled());
    QVERIFY(!task.State().Succeeded());
    QCOMPARE(Fake().CallCount(MethodId::GetECRStatus), 0);
}

// ---------------------------------------------------------------- the steps

void TstWizardNetwork::selectNetType_data() {
    // The lbNetType row sets Controller().NetType and the next step's class; only row 2 is RNDIS.
    QTest::addColumn<int>("row");
    QTest::addColumn<QByteArray>("next");
    QTest::addColumn<bool>("rndis");
    QTest::newRow("Ethernet") << 0 << QByteArray("TfmEthernetParams") << false;
    QTest::newRow("WiFi") << 1 << QByteArray("TfmWiFiParams") << false;
    QTest::newRow("RNDIS") << 2 << QByteArray("TfmRNDISParams") << true;
}

void TstWizardNetwork::selectNetType() {
    QFETCH(int, row);
    QFETCH(QByteArray, next);
    QFETCH(bool, rndis);
    TfmSelectNetType page;
    auto* list = Find<QListWidget>(page, "lbNetType");
    QCOMPARE(list->currentRow(), 0);
    // IsRNDIS starts as the opposite of the expected value, so the check proves Next sets it both
    // ways.
    Controller().IsRNDIS = !rndis;
    list->setCurrentRow(row);
    RunNext(page);
    QCOMPARE(Controller().NetType, row);
    QCOMPARE(Controller().IsRNDIS, rndis);
    QCOMPARE(Controller().NextPageClass, next);
}

namespace {
// Selects the step MakeStep builds; any value other than kEthernet or kRNDIS gives TfmWiFiParams.
enum TStep { kEthernet, kRNDIS, kWiFi };

std::unique_ptr<TParamPage> MakeStep(int step) {
    switch (step) {
    case kEthernet:
        return std::make_unique<TfmEthernetParams>();
    case kRNDIS:
        return std::make_unique<TfmRNDISParams>();
    default:
        return std::make_unique<TfmWiFiParams>();
    }
}

// Fills edits by position, in the order IP, mask, gateway, DNS, port; a shorter list leaves the
// remaining edits as they were.
void Fill(TParamPage& page, const QStringList& fields) {
    const char* names[] = {"edtIP", "edtMask", "edtGateway", "edtDNS", "edtPort"};
    for (int i = 0; i < fields.size(); ++i)
        Find<QLineEdit>(page, names[i])->setText(fields[i]);
}

const QStringList kStatic = {"192.168.1.20", "255.255.255.0", "192.168.1.1", "8.8.8.8", "5555"};
} // namespace

// writes lists every WriteTable in order as table/row/field=value; for Ethernet and RNDIS, 16/1/1
// is 1 for static and 0 for DHCP, the octets follow only for static, 21/1/9 is 1 only for RNDIS,
// and a DHCP setup keeps the controller's IP.
void TstWizardNetwork::settingsWrites_data() {
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("dhcp");
    QTest::addColumn<QStringList>("writes");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("next");
    QTest::addColumn<QString>("ip");

    const QString done = QStringLiteral("Перезагрузите устройство и нажмите \"ОК\"");
    const QStringList octets = {"16/1/3=192",  "16/1/4=168",  "16/1/5=1",    "16/1/6=20",
                                "16/1/7=192",  "16/1/8=168",  "16/1/9=1",    "16/1/10=1",
                                "16/1/11=255", "16/1/12=255", "16/1/13=255", "16/1/14=0"};
    QTest::newRow("Ethernet, DHCP: no octets, IP kept")
        << int(kEthernet) << true
        << QStringList{"21/1/3=1", "21/1/6=0", "16/1/1=0", "21/1/4=5555", "21/1/9=0"}
        << "Настройки Ethernet успешно записаны.\r\n" + done << QByteArray("TfmCheckEthernet")
        << "10.9.9.9";
    QTest::newRow("Ethernet, static") << int(kEthernet) << false
                                      << QStringList{"21/1/3=1", "21/1/6=0", "16/1/1=1"} + octets +
                                             QStringList{"21/1/4=5555", "21/1/9=0"}
                                      << "Настройки Ethernet успешно записаны.\r\n" + done
                                      << QByteArray("TfmCheckEthernet") << "192.168.1.20";
    QTest::newRow("RNDIS") << int(kRNDIS) << false
                           << QStringList{"21/1/3=1", "21/1/6=0", "16/1/1=1"} + octets +
                                  QStringList{"21/1/4=5555", "21/1/9=1"}
                           << "Настройки RNDIS успешно записаны.\r\n" + done
                           << QByteArray("TfmCheckRNDIS") << "192.168.1.20";
    // WiFi writes the network name and password to 21/1/7 and 21/1/8 and the DHCP choice to
    // 22/1/1, 0 for DHCP; static writes the four addresses as text to 22/1/2 to 22/1/5, the port
    // goes last, and the controller's IP is kept either way.
    QTest::newRow("WiFi, DHCP") << int(kWiFi) << true
                                << QStringList{"21/1/3=1",        "21/1/6=1", "21/1/7=Кафе",
                                               "21/1/8=секрет 1", "22/1/1=0", "21/1/9=0",
                                               "21/1/4=5555"}
                                << "Настройки WiFi успешно записаны.\r\n" + done
                                << QByteArray("TfmOFDExchangeState") << "10.9.9.9";
    QTest::newRow("WiFi, static") << int(kWiFi) << false
                                  << QStringList{"21/1/3=1",
                                                 "21/1/6=1",
                                                 "21/1/7=Кафе",
                                                 "21/1/8=секрет 1",
                                                 "22/1/1=1",
                                                 "22/1/2=192.168.1.20",
                                                 "22/1/3=255.255.255.0",
                                                 "22/1/4=192.168.1.1",
                                                 "22/1/5=8.8.8.8",
                                                 "21/1/9=0",
                                                 "21/1/4=5555"}
                                  << "Настройки WiFi успешно записаны.\r\n" + done
                                  << QByteArray("TfmOFDExchangeState") << "10.9.9.9";
}

// IP and TCPPort start from values no row writes, so a change shows the step set them; findChild
// leaves a page without chkDHCP as it is.
void TstWizardNetwork::settingsWrites() {
    QFETCH(int, step);
    QFETCH(bool, dhcp);
    QFETCH(QStringList, writes);
    QFETCH(QString, message);
    QFETCH(QByteArray, next);
    QFETCH(QString, ip);
    Controller().IP = QStringLiteral("10.9.9.9");
    Controller().TCPPort = 1;
    auto page = MakeStep(step);
    Fill(*page, kStatic);
    if (auto* dhcpBox = page->findChild<QCheckBox*>(QStringLiteral("chkDHCP")))
        dhcpBox->setChecked(dhcp);
    if (step == kWiFi) {
        Find<QLineEdit>(*page, "edtWiFiName")->setText(QStringLiteral("Кафе"));
        Find<QLineEdit>(*page, "edtWiFiPassword")->setText(QStringLiteral("секрет 1"));
    }
    TInfoBox box;
    RunNext(*page);
    // No error was shown, the link is dropped after the writes, and the info box carried the
    // step's success text.
    QCOMPARE(F.Shown, QStringList());
    QCOMPARE(Fake().Writes(), writes);
    QCOMPARE(Fake().Calls().last(), QStringLiteral("Disconnect"));
    QCOMPARE(box.Text, message);
    QCOMPARE(Controller().NextPageClass, next);
    QCOMPARE(Controller().IP, ip);
    // DHCP is recorded by the Ethernet step, and the port is checked for a static Ethernet or
    // RNDIS setup; the other cases go unchecked.
    if (step == kEthernet)
        QCOMPARE(Controller().DHCP, dhcp);
    if (step != kWiFi && !dhcp)
        QCOMPARE(Controller().TCPPort, 5555);
}

// A row gives the first message expected: an address message names the field's label and its raw
// text, e.g. a mask with 256 in one part, and a port message shows the port text, e.g. 65536, one
// above the largest port; under DHCP the empty address fields do not cause the first message.
void TstWizardNetwork::settingsRejectWrongInput_data() {
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("dhcp");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("message");
    const QString addr = QStringLiteral("Неверный адрес в поле \"%1\": \"%2\"");
    const QString port = QStringLiteral("Неверный порт в поле \"Порт\": \"%1\"");
    QTest::newRow("Ethernet, three octets")
        << int(kEthernet) << false
        << QStringList{"192.168.1", "255.255.255.0", "192.168.1.1", "8.8.8.8", "7779"}
        << addr.arg("IP адрес", "192.168.1");
    QTest::newRow("Ethernet, octet above 255")
        << int(kEthernet) << false
        << QStringList{"192.168.1.2", "255.255.256.0", "192.168.1.1", "8.8.8.8", "7779"}
        << addr.arg("Маска", "255.255.256.0");
    QTest::newRow("Ethernet, DHCP, port too large")
        << int(kEthernet) << true << QStringList{"", "", "", "", "65536"} << port.arg("65536");
    QTest::newRow("RNDIS, empty gateway")
        << int(kRNDIS) << false << QStringList{"192.168.1.2", "255.255.255.0", "", "", "7779"}
        << addr.arg("Шлюз", "");
    QTest::newRow("RNDIS, empty port")
        << int(kRNDIS) << false
        << QStringList{"192.168.1.2", "255.255.255.0", "192.168.1.1", "", ""} << port.arg("");
    QTest::newRow("WiFi, static, DNS cut short")
        << int(kWiFi) << false
        << QStringList{"192.168.1.2", "255.255.255.0", "192.168.1.1", "8.8.8.", "7779"}
        << addr.arg("DNS", "8.8.8.");
}

// NextPageClass is preset so the check proves a rejected Next leaves it; startsWith allows more
// text after the message, and the empty call list shows the input is rejected before any driver
// call.
void TstWizardNetwork::settingsRejectWrongInput() {
    QFETCH(int, step);
    QFETCH(bool, dhcp);
    QFETCH(QStringList, fields);
    QFETCH(QString, message);
    auto page = MakeStep(step);
    Fill(*page, fields);
    if (auto* dhcpBox = page->findChild<QCheckBox*>(QStringLiteral("chkDHCP")))
        dhcpBox->setChecked(dhcp);
    Controller().NextPageClass = "TfmSelectNetType";
    RunNext(*page);
    QCOMPARE(F.Shown.size(), 1);
    QVERIFY2(F.Shown[0].startsWith(message), qPrintable(F.Shown[0]));
    // Nothing reached the register.
    QCOMPARE(Fake().Calls(), QStringList());
    QCOMPARE(Controller().NextPageClass, QByteArray("TfmSelectNetType"));
}

void TstWizardNetwork::settingsShowRegisterValues() {
    Fake().SetCell(16, 1, 1, {1});
    for (int f = 3; f <= 18; ++f)
        Fake().SetCell(16, 1, f, {f});
    Fake().SetCell(21, 1, 4, {7778});
    TfmEthernetParams eth;
    ShowStep(eth);
    QCOMPARE(F.Shown, QStringList());
    QVERIFY(!Find<QCheckBox>(eth, "chkDHCP")->isChecked());
    // Gateway before mask in the table.
    QCOMPARE(Find<QLineEdit>(eth, "edtIP")->text(), QStringLiteral("3.4.5.6"));
    QCOMPARE(Find<QLineEdit>(eth, "edtGateway")->text(), QStringLiteral("7.8.9.10"));
    QCOMPARE(Find<QLineEdit>(eth, "edtMask")->text(), QStringLiteral("11.12.13.14"));
    QCOMPARE(Find<QLineEdit>(eth, "edtDNS")->text(), QStringLiteral("15.16.17.18"));
    QCOMPARE(Find<QLineEdit>(eth, "edtPort")->text(), QStringLiteral("7778"));
    QVERIFY(Find<QLineEdit>(eth, "edtIP")->isEnabled());
    QCOMPARE(Fake().Calls().last(), QStringLiteral("Disconnect"));
    // DHCP switches the address fields and their labels off.
    Find<QCheckBox>(eth, "chkDHCP")->setChecked(true);
    // All four address edits go off, while the port edit stays on.
    for (const char* name : {"edtIP", "edtMask", "edtGateway", "edtDNS"})
        QVERIFY(!Find<QLineEdit>(eth, name)->isEnabled());
    QVERIFY(!Find<QLabel>(eth, "lblIP")->isEnabled());
    QVERIFY(Find<QLineEdit>(eth, "edtPort")->isEnabled());

    // ClearLog empties the log only: the cells set above, port 7778 included, still answer the
    // WiFi step.
    Fake().ClearLog();
    Fake().SetCell(21, 1, 7, {QStringLiteral("Сеть")});
    Fake().SetCell(21, 1, 8, {QStringLiteral("пароль")});
    // For WiFi, 22/1/1 = 0 shows as DHCP checked, the same value settingsWrites expects for DHCP;
    // IP and DNS come as text from 22/1/2 and 22/1/5.
    Fake().SetCell(22, 1, 1, {0});
    Fake().SetCell(22, 1, 2, {QStringLiteral("10.1.1.2")});
    Fake().SetCell(22, 1, 5, {QStringLiteral("10.1.1.1")});
    TfmWiFiParams wifi;
    ShowStep(wifi);
    QCOMPARE(F.Shown, QStringList());
    QCOMPARE(Find<QLineEdit>(wifi, "edtWiFiName")->text(), QStringLiteral("Сеть"));
    QCOMPARE(Find<QLineEdit>(wifi, "edtWiFiPassword")->text(), QStringLiteral("пароль"));
    QVERIFY(Find<QCheckBox>(wifi, "chkDHCP")->isChecked());
    QCOMPARE(Find<QLineEdit>(wifi, "edtIP")->text(), QStringLiteral("10.1.1.2"));
    QCOMPARE(Find<QLineEdit>(wifi, "edtDNS")->text(), QStringLiteral("10.1.1.1"));
    QVERIFY(!Find<QLineEdit>(wifi, "edtIP")->isEnabled());
    QCOMPARE(Find<QLineEdit>(wifi, "edtPort")->text(), QStringLiteral("7778"));

    // A read that fails still ends with the link dropped.
    Fake().ClearLog();
    // The step stops at the failing ReadTable, shows one error and still disconnects, giving
    // exactly ReadTable then Disconnect.
    Fake().Answer(MethodId::ReadTable, 2);
    TfmRNDISParams rndis;
    ShowStep(rndis);
    QCOMPARE(F.Shown.size(), 1);
    QVERIFY(F.Shown[0].startsWith(QStringLiteral("Ошибка 2, ")));
    QCOMPARE(Fake().Calls(), (QStringList{"ReadTable", "Disconnect"}));
}

// Code 0 with no waiting messages gives the all-sent text, a positive count puts the count in the
// text, and a failing code leaves the label empty while its error is shown.
void TstWizardNetwork::exchangeState_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("all sent") << 0 << 0
                              << "Все документы успешно отправлены в ОФД\r\nНажмите \"Далее\"";
    QTest::newRow("some waiting") << 0 << 12
                                  << "Кол-во неотправленных документов в ОФД: 12\r\nПроверьте "
                                     "настройки соединения с Интернет";
    QTest::newRow("device error") << 2 << 0 << "";
}

void TstWizardNetwork::exchangeState() {
    QFETCH(int, code);
    QFETCH(int, count);
    QFETCH(QString, text);
    Fake().DefaultAnswer(MethodId::FNGetInfoExchangeStatus, code,
                         {{PropertyId::MessageCount, count}});
    TfmOFDExchangeState page;
    ShowStep(page);
    QCOMPARE(Find<QLabel>(page, "lblInfo")->text(), text);
    // The expected error is "Ошибка <code>, " followed by the driver's result text for that code.
    QCOMPARE(F.Shown, code ? QStringList{QStringLiteral("Ошибка 2, ") + Ledgra::ResultText(2)}
                           : QStringList());
    QCOMPARE(Fake().Calls(), (QStringList{"FNGetInfoExchangeStatus", "Disconnect"}));
    // The button asks again.
    Fake().DefaultAnswer(MethodId::FNGetInfoExchangeStatus, 0, {{PropertyId::MessageCount, 1}});
    // btnUpdate asks the register again and rewrites the label from the new answer.
    Click(page, "btnUpdate");
    QVERIFY(Find<QLabel>(page, "lblInfo")
                ->text()
                .startsWith(QStringLiteral("Кол-во неотправленных документов в ОФД: 1\r\n")));
    RunNext(page);
    QCOMPARE(Controller().NextPageClass, QByteArray("TfmFinalMessage"));
}

// ---------------------------------------------------------------- check steps

void TstWizardNetwork::checkStepRepeatsAfterFailure() {
    // Showing the step starts the check at once: the window's four buttons go off, Stop is on and
    // Repeat off until it ends; a failure turns the four buttons back on, Repeat on and Stop off.
    Fake().SetNetwork(1, {0}, {10, 0, 0, 5}, 7778);
    Fake().DefaultAnswer(MethodId::GetECRStatus, int(RC::NoLink));
    TfmCheckEthernet page;
    QCOMPARE(page.windowTitle(), QStringLiteral("Проверка связи по Ethernet"));
    ShowStep(page);
    auto* repeat = Find<QPushButton>(page, "btnRepeat");
    auto* stop = Find<QPushButton>(page, "btnStop");
    auto* status = Find<QLabel>(page, "lblStatus");
    QVERIFY(FWindow.NoneEnabled());
    QVERIFY(!repeat->isEnabled());
    QVERIFY(stop->isEnabled());
    const QString error = ConnectError(QStringLiteral("10.0.0.5"), 7778, int(RC::NoLink));
    QTRY_COMPARE(status->text(), error);
    QTRY_VERIFY(FWindow.AllEnabled()); // Next after a failure as after a success
    QVERIFY(repeat->isEnabled());
    QVERIFY(!stop->isEnabled());
    QCOMPARE(Fake().CallCount(MethodId::GetECRStatus), 1);

    // "Повторить" runs the whole check again, now with the register reachable.
    Fake().DefaultAnswer(MethodId::GetECRStatus, 0);
    // Repeat reruns the whole check, reading the mode cell again, hence two reads of field 1 and
    // two status queries.
    repeat->click();
    QVERIFY(FWindow.NoneEnabled());
    QTRY_COMPARE(status->text(), Connected(QStringLiteral("10.0.0.5"), 7778));
    QTRY_VERIFY(FWindow.AllEnabled());
    QCOMPARE(Fake().CallCount(MethodId::GetECRStatus), 2);
    QCOMPARE(Fake().Log().count(QStringLiteral("Set FieldNumber=1")), 2);
    // After a successful Ethernet check, Next leads to TfmOFDExchangeState.
    RunNext(page);
    QCOMPARE(Controller().NextPageClass, QByteArray("TfmOFDExchangeState"));
}

void TstWizardNetwork::checkStepStopDuringDhcpWait() {
    // State 0 repeats, so the check waits for DHCP until Stop; the cancelled run turns the window
    // buttons back on like any other ending, with Repeat available.
    Fake().SetNetwork(0, {0}, {10, 0, 0, 5}, 7778);
    TfmCheckRNDIS page;
    QCOMPARE(page.windowTitle(), QStringLiteral("Проверка связи по RNDIS"));
    ShowStep(page);
    auto* status = Find<QLabel>(page, "lblStatus");
    QTRY_COMPARE(status->text(), QStringLiteral("Ожидание получения IP адреса..."));
    QVERIFY(FWindow.NoneEnabled());
    Click(page, "btnStop");
    QTRY_VERIFY(FWindow.AllEnabled());
    QCOMPARE(status->text(), QStringLiteral("Операция отменена"));
    QVERIFY(page.Task().State().UserCancelled());
    QVERIFY(Find<QPushButton>(page, "btnRepeat")->isEnabled());
    QVERIFY(!Find<QPushButton>(page, "btnStop")->isEnabled());
}

void TstWizardNetwork::checkStepDestroyedWhileRunning() {
    // Destroying the page while the check waits stops the task, and the completion that would
    // switch the buttons on does not run, so they stay off and no status query is made.
    Fake().SetNetwork(0, {0}, {10, 0, 0, 5}, 7778);
    {
        TfmCheckEthernet page;
        ShowStep(page);
        QTRY_COMPARE(page.Task().State().Text(), QStringLiteral("Ожидание получения IP адреса..."));
    } // stops and frees the task
    QTest::qWait(50);
    QVERIFY(FWindow.NoneEnabled()); // the gone step's completion never ran
    QCOMPARE(Fake().CallCount(MethodId::GetECRStatus), 0);
}

// ---------------------------------------------------------------- end to end

void TstWizardNetwork::endToEndEthernetCheck_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("daemonPort");
    QTest::addColumn<bool>("reachable");
    QTest::newRow("the daemon") << "127.0.0.1" << true << true;
    QTest::newRow("closed port") << "127.0.0.1" << false << false;
    // The daemon listens on 127.0.0.1 only: the register's address must be
    // the one dialled, not the component's saved one.
    QTest::newRow("another address") << "127.0.0.2" << true << false;
}

// The Ethernet step's Next writes the row's settings into the register the daemon also serves;
// TfmCheckEthernet then reads them back and dials that address and port; the 20 s limit is longer
// than the 10000 ms connection timeout the check sets.
void TstWizardNetwork::endToEndEthernetCheck() {
    QFETCH(QString, address);
    QFETCH(bool, daemonPort);
    QFETCH(bool, reachable);
    F.UseVirtualRegister();
    // The daemon serves the same register database as the wizard's own object.
    DaemonProcess daemon;
    // A non-positive port fails the test at once, showing the daemon's output.
    const int served = StartDaemon(daemon, F.Dir->Path());
    QVERIFY2(served > 0, qPrintable(daemon.Output()));
    const int port = daemonPort ? served : ClosedPort();

    TfmEthernetParams eth;
    ShowStep(eth);
    QCOMPARE(F.Shown, QStringList());
    // Static addressing, so the check dials the row's address rather than waiting for a lease.
    Find<QCheckBox>(eth, "chkDHCP")->setChecked(false);
    Fill(eth, {address, "255.0.0.0", "127.0.0.254", "127.0.0.53", QString::number(port)});
    {
        TInfoBox box;
        RunNext(eth);
        QCOMPARE(F.Shown, QStringList());
        QVERIFY(box.Text.startsWith(QStringLiteral("Настройки Ethernet успешно записаны.")));
    }
    QCOMPARE(Controller().NextPageClass, QByteArray("TfmCheckEthernet"));

    TfmCheckEthernet check;
    ShowStep(check);
    auto* status = Find<QLabel>(check, "lblStatus");
    QTRY_VERIFY_WITH_TIMEOUT(FWindow.AllEnabled(), 20000);
    const QString text = status->text();
    if (reachable) {
        QCOMPARE(text, Connected(address, port));
    } else {
        // The description is the transport's own reason for the failure.
        QVERIFY2(text.startsWith(
                     QStringLiteral("Ошибка подключения к : %1:%2, ").arg(address).arg(port)),
                 qPrintable(text));
        QVERIFY2(text.endsWith(QStringLiteral(" \r\nПроверьте настройки сети")), qPrintable(text));
    }
}

void TstWizardNetwork::endToEndDhcpCheck() {
    F.UseVirtualRegister();
    // A fresh register uses DHCP; the daemon's start begins its lease and
    // gives it the address and port it serves.
    DaemonProcess daemon;
    const int served = StartDaemon(daemon, F.Dir->Path());
    QVERIFY2(served > 0, qPrintable(daemon.Output()));
    TfmCheckEthernet check;
    ShowStep(check);
    QTRY_COMPARE(check.Task().State().Text(), QStringLiteral("Ожидание получения IP адреса..."));
    QTRY_VERIFY_WITH_TIMEOUT(FWindow.AllEnabled(), 20000);
    QCOMPARE(Find<QLabel>(check, "lblStatus")->text(),
             Connected(QStringLiteral("127.0.0.1"), served));
}

// No daemon is started here, and the test ends the DHCP wait with Stop, which leaves the status at
// the cancel text and the buttons back on.
void TstWizardNetwork::endToEndStopDuringDhcpWait() {
    F.UseVirtualRegister();
    TfmEthernetParams eth;
    ShowStep(eth);
    Find<QCheckBox>(eth, "chkDHCP")->setChecked(true);
    {
        TInfoBox box;
        RunNext(eth);
        QCOMPARE(F.Shown, QStringList());
    }
    // The register has just been told to use DHCP: its lease is still pending.
    TfmCheckEthernet check;
    ShowStep(check);
    auto* status = Find<QLabel>(check, "lblStatus");
    QTRY_COMPARE(check.Task().State().Text(), QStringLiteral("Ожидание получения IP адреса..."));
    Click(check, "btnStop");
    QTRY_VERIFY(FWindow.AllEnabled());
    QCOMPARE(status->text(), QStringLiteral("Операция отменена"));
}

QTEST_MAIN(TstWizardNetwork)
#include "tst_wizard_network.moc"
