// The pages "ЛУ" and "Сервер печати" against a scripted driver: what each
// button sets and calls, what the fields show afterwards, and freeing the
// driver object while a worker thread still uses it.

#include "driver/ResultCodes.h"
#include "pages/devices/fmuLogicDevice.h"
#include "pages/devices/fmuPrintServer.h"
#include "tests/support/PageTestSupport.h"

#include <QComboBox>
#include <QInputDialog>
#include <QSpinBox>
#include <atomic>
#include <thread>

namespace {
// Key given to the fake driver F; the other test files here use different keys.
const char kFakeClass[] = "{TEST-FAKE-DEVICES}";

// Outputs the scripted driver returns from a call. On the page, LDComNumber 200 shows as "COM200",
// and LDBaudrate 6 selects the item shown as "115200".
const FakeLedgra::Outputs kProfile = {
    {PropertyId::LDName, QStringLiteral("Касса")},
    {PropertyId::LDNumber, 4},
    {PropertyId::LDComNumber, 200},
    {PropertyId::LDBaudrate, 6},
    {PropertyId::LDCount, 5},
    {PropertyId::LDIndex, 3},
    {PropertyId::LDComputerName, QStringLiteral("host")},
    {PropertyId::LDTimeout, 700},
};
} // namespace

class TestDevicePages : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { F.Register(); }
    void init() { F.Init(); }
    // A test fails here if any message was shown, so every test in this file must get through
    // without one.
    void cleanup() {
        QVERIFY2(F.Shown.isEmpty(), qPrintable(F.Shown.join(QLatin1Char('\n'))));
        F.Cleanup();
    }

    void portCombosHold256Ports();
    void logicDeviceButtons_data();
    void logicDeviceButtons();
    void logicDeviceFieldsFollowTheDriverWhateverTheResult();
    void printServerButtons_data();
    void printServerButtons();
    void printServerShowsTheDriverOnlyWhenItExists();
    void computerChooser();
    void freeDriverWhileAWorkerCallsIt();

private:
    TFakeDriver<> F{kFakeClass};
};

void TestDevicePages::portCombosHold256Ports() {
    TfmLogicDevice ld;
    TfmPrintServer ps;
    ld.Initialize();
    ps.Initialize();
    // A second Initialize must still leave 256 items, COM1 at index 0 and COM256 at index 255, so
    // item index = port number - 1.
    ld.Initialize(); // again: replaces, never appends
    for (QComboBox* c :
         {Find<QComboBox>(ld, "cbLDComNumber"), Find<QComboBox>(ps, "cbComNumber")}) {
        QCOMPARE(c->count(), 256);
        QCOMPARE(c->itemText(0), QStringLiteral("COM1"));
        QCOMPARE(c->itemText(255), QStringLiteral("COM256"));
    }
    // Both combos start with nothing selected.
    QCOMPARE(Find<QComboBox>(ld, "cbLDBaudrate")->currentIndex(), -1);
    QCOMPARE(Find<QComboBox>(ld, "cbLDComNumber")->currentIndex(), -1);
    // Building and initializing the pages does not create the driver object.
    QVERIFY(!DriverExists());
}

void TestDevicePages::logicDeviceButtons_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("log");
    // The properties a device description sends, in this order. Combo index 199 gives LDComNumber
    // 200, and the baud rate index is sent as it is (6).
    const QStringList set{"Set LDName=Касса 1", "Set LDBaudrate=6", "Set LDComNumber=200",
                          "Set LDComputerName=localhost", "Set LDTimeout=900"};
    // Each button sets only the properties its call needs, then makes exactly one call. Delete,
    // get-params and set-active add LDNumber; enum adds LDIndex.
    QTest::newRow("add") << "btnAddLD" << set + QStringList{"Call AddLD"};
    QTest::newRow("delete") << "btnDeleteLD" << QStringList{"Set LDNumber=2", "Call DeleteLD"};
    QTest::newRow("count") << "btnGetCountLD" << QStringList{"Call GetCountLD"};
    QTest::newRow("enum") << "btnEnumLD" << QStringList{"Set LDIndex=3", "Call EnumLD"};
    QTest::newRow("set params") << "btnSetParamLD"
                                << QStringList{"Set LDNumber=2"} + set +
                                       QStringList{"Call SetParamLD"};
    QTest::newRow("get params") << "btnGetParamLD"
                                << QStringList{"Set LDNumber=2", "Call GetParamLD"};
    QTest::newRow("set active") << "btnSetActiveLD"
                                << QStringList{"Set LDNumber=2", "Call SetActiveLD"};
    QTest::newRow("get active") << "btnGetActiveLD" << QStringList{"Call GetActiveLD"};
}

void TestDevicePages::logicDeviceButtons() {
    QFETCH(QString, button);
    QFETCH(QStringList, log);
    TfmLogicDevice page;
    page.Initialize();
    Find<QLineEdit>(page, "edtLDName")->setText(QStringLiteral("Касса 1"));
    Find<QSpinBox>(page, "seLDNumber")->setValue(2);
    Find<QSpinBox>(page, "seLDIndex")->setValue(3);
    Find<QComboBox>(page, "cbLDBaudrate")->setCurrentIndex(6);
    Find<QComboBox>(page, "cbLDComNumber")->setCurrentIndex(199);
    Find<QLineEdit>(page, "edtLDComputerName")->setText(QStringLiteral("localhost"));
    Find<QSpinBox>(page, "seLDTimeout")->setValue(900);
    // Records the notifier's changes during the click: false first, then true, the same for every
    // button.
    TNotifierLog notifier;
    Click(page, button.toLatin1().constData());
    QCOMPARE(F.Fake->Log(), log);
    QCOMPARE(notifier.Changes, QList<bool>({false, true}));
}

void TestDevicePages::logicDeviceFieldsFollowTheDriverWhateverTheResult() {
    TfmLogicDevice page;
    page.Initialize();
    // The call fails with LDNotFound, yet every field still takes the driver's values from
    // kProfile. The page copies outputs back whatever the result code.
    F.Fake->Answer(MethodId::EnumLD, int(RC::LDNotFound), kProfile);
    Click(page, "btnEnumLD");
    QCOMPARE(Find<QLineEdit>(page, "edtLDName")->text(), QStringLiteral("Касса"));
    QCOMPARE(Find<QSpinBox>(page, "seLDNumber")->value(), 4);
    QCOMPARE(Find<QComboBox>(page, "cbLDComNumber")->currentText(), QStringLiteral("COM200"));
    QCOMPARE(Find<QComboBox>(page, "cbLDBaudrate")->currentText(), QStringLiteral("115200"));
    QCOMPARE(Find<QLineEdit>(page, "edtLDCount")->text(), QStringLiteral("5"));
    QCOMPARE(Find<QSpinBox>(page, "seLDIndex")->value(), 3);
    QCOMPARE(Find<QLineEdit>(page, "edtLDComputerName")->text(), QStringLiteral("host"));
    QCOMPARE(Find<QSpinBox>(page, "seLDTimeout")->value(), 700);

    // A value no item stands for leaves nothing chosen.
    F.Fake->Answer(MethodId::GetActiveLD, 0,
                   {{PropertyId::LDComNumber, 0}, {PropertyId::LDBaudrate, 12}});
    Click(page, "btnGetActiveLD");
    QCOMPARE(Find<QComboBox>(page, "cbLDComNumber")->currentIndex(), -1);
    QCOMPARE(Find<QComboBox>(page, "cbLDBaudrate")->currentIndex(), -1);
}

void TestDevicePages::printServerButtons_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("log");
    QTest::newRow("connect") << "btnServerConnect"
                             << QStringList{"Set ComputerName=server", "Call ServerConnect"};
    QTest::newRow("disconnect") << "btnServerDisconnect" << QStringList{"Call ServerDisconnect"};
    QTest::newRow("lock") << "btnLockPort" << QStringList{"Set ComNumber=5", "Call LockPort"};
    QTest::newRow("unlock") << "btnUnlockPort" << QStringList{"Call UnlockPort"};
    QTest::newRow("admin unlock") << "btnAdminUnlockPort" << QStringList{"Call AdminUnlockPort"};
    QTest::newRow("admin unlock all")
        << "btnAdminUnlockPorts" << QStringList{"Call AdminUnlockPorts"};
}

void TestDevicePages::printServerButtons() {
    QFETCH(QString, button);
    QFETCH(QStringList, log);
    TfmPrintServer page;
    page.Initialize();
    Find<QLineEdit>(page, "edtComputerName")->setText(QStringLiteral("server"));
    // Index 4 is COM5, so the lock button sends ComNumber=5.
    Find<QComboBox>(page, "cbComNumber")->setCurrentIndex(4);
    // A refusal is the result panel's to show: no message.
    F.Fake->DefaultAnswer(MethodId::LockPort, int(RC::PortBusy));
    TNotifierLog notifier;
    // Each button sets at most one property and makes exactly one call.
    Click(page, button.toLatin1().constData());
    QCOMPARE(F.Fake->Log(), log);
    QCOMPARE(notifier.Changes, QList<bool>({false, true}));
}

void TestDevicePages::printServerShowsTheDriverOnlyWhenItExists() {
    TfmPrintServer page;
    page.Initialize();
    // Updating before a driver exists must not create one. The port combo then shows its first
    // item.
    page.UpdatePage();
    QVERIFY(!DriverExists());
    QCOMPARE(Find<QComboBox>(page, "cbComNumber")->currentIndex(), 0);

    // Presets become the driver's values once it is created, and UpdatePage copies them into the
    // fields.
    F.Fake->Preset(PropertyId::ComNumber, 17).Preset(PropertyId::ComputerName, "kassa");
    Click(page, "btnCreateDriver");
    QVERIFY(DriverExists());
    page.UpdatePage();
    QCOMPARE(Find<QComboBox>(page, "cbComNumber")->currentText(), QStringLiteral("COM17"));
    QCOMPARE(Find<QLineEdit>(page, "edtComputerName")->text(), QStringLiteral("kassa"));

    Click(page, "btnFreeDriver");
    QVERIFY(!DriverExists());
    // Freeing the driver makes no driver method call.
    QVERIFY(F.Fake->Calls().isEmpty());
}

void TestDevicePages::computerChooser() {
    TfmLogicDevice page;
    auto* edit = Find<QLineEdit>(page, "edtLDComputerName");
    edit->setText(QStringLiteral("old"));
    {
        // Rejecting the dialog must leave the edit's old text untouched.
        TModalAnswer cancel([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
        Click(page, "btnLDComputerName");
        QCOMPARE(cancel.Count, 1);
    }
    QCOMPARE(edit->text(), QStringLiteral("old"));
    {
        // An accepted dialog writes its text into the edit. The check on the title confirms it is
        // the computer-name input dialog.
        TModalAnswer choose([](QWidget* w) {
            auto* dlg = qobject_cast<QInputDialog*>(w);
            QVERIFY(dlg);
            QCOMPARE(dlg->windowTitle(), QStringLiteral("Укажите имя компьютера"));
            dlg->setTextValue(QStringLiteral("kassa-2"));
            dlg->accept();
        });
        Click(page, "btnLDComputerName");
        QCOMPARE(choose.Count, 1);
    }
    QCOMPARE(edit->text(), QStringLiteral("kassa-2"));
}

void TestDevicePages::freeDriverWhileAWorkerCallsIt() {
    TfmPrintServer page;
    // A worker holds the process's object, as the endurance test does, and
    // keeps calling it while the operator deletes the driver.
    std::shared_ptr<TDriver> held = DriverRef();
    std::atomic<bool> stop{false};
    std::atomic<int> calls{0}, failures{0};
    // The lambda holds its own copy of the shared pointer, so the object stays alive for the
    // worker however the page releases it.
    std::thread worker([held, &stop, &calls, &failures] {
        while (!stop) {
            // Any nonzero status or result counts as a failure, even one from a call made after
            // the page freed the driver.
            if (held->GetECRStatus() != 0 || held->ResultCode() != 0)
                ++failures;
            ++calls;
        }
    });
    // Waits for more than 10 calls so the worker is surely running before the free.
    QTRY_VERIFY(calls > 10);
    Click(page, "btnFreeDriver");
    QVERIFY(!DriverExists());
    const int before = calls;
    // More than 10 further calls after the free show the worker keeps using the same object.
    QTRY_VERIFY(calls > before + 10); // the worker's object lives on
    // The next access anywhere makes a new object.
    QVERIFY(&Driver() != held.get());
    stop = true;
    worker.join();
    QCOMPARE(failures.load(), 0);
    // After join the thread's copy of the lambda is gone, and the new object from Driver() does
    // not share this one, so only held remains.
    QCOMPARE(held.use_count(), 1); // the worker's reference is the last
}

QTEST_MAIN(TestDevicePages)
#include "tst_devicepages.moc"
