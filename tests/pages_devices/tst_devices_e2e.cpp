// The logical device and print server pages on the embedded virtual
// register, through their own buttons; a second program is the console.

#include "pages/devices/fmuLogicDevice.h"
#include "pages/devices/fmuPrintServer.h"
#include "tests/support/PageTestSupport.h"

#include <QComboBox>
#include <QProcess>
#include <QSpinBox>

namespace {
// Key given to the fake driver F; the other test files here use different keys.
const char kFakeClass[] = "{TEST-FAKE-DEVICES-E2E}";
}

class TestDevicesE2E : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once, before any test function: the fake driver is registered together with the virtual
    // register.
    void initTestCase() { F.RegisterWithVirtualRegister(); }
    void init() {
        F.Init();
        // Every test here talks to the virtual register rather than to scripted answers.
        F.UseVirtualRegister();
    }
    void cleanup() {
        QVERIFY2(F.Shown.isEmpty(), qPrintable(F.Shown.join(QLatin1Char('\n'))));
        F.Cleanup();
    }

    void logicalDevicesAddedSwitchedDeleted();
    void twoProgramsShareThePortThroughTheServer();

private:
    TFakeDriver<> F{kFakeClass};
};

void TestDevicesE2E::logicalDevicesAddedSwitchedDeleted() {
    TfmLogicDevice page;
    page.Initialize();
    // Adds one device on COM200 (combo index 199) with the given rate index and a 300 ms timeout,
    // and requires a zero result.
    const auto add = [&](const QString& name, int baud) {
        Find<QLineEdit>(page, "edtLDName")->setText(name);
        Find<QComboBox>(page, "cbLDBaudrate")->setCurrentIndex(baud);
        Find<QComboBox>(page, "cbLDComNumber")->setCurrentIndex(199); // COM200
        Find<QSpinBox>(page, "seLDTimeout")->setValue(300);
        Click(page, "btnAddLD");
        QCOMPARE(Driver().ResultCode(), 0);
    };
    add(QStringLiteral("Основная"), 6);       // the register's own rate
    add(QStringLiteral("Не та скорость"), 0); // a rate it does not answer at
    // After the page's own AddLD, the count field shows 2 and seLDNumber shows the number the
    // second device got.
    QCOMPARE(Find<QLineEdit>(page, "edtLDCount")->text(), QStringLiteral("2"));
    QCOMPARE(Find<QSpinBox>(page, "seLDNumber")->value(), 2);

    Find<QSpinBox>(page, "seLDNumber")->setValue(1);
    Click(page, "btnSetActiveLD");
    QCOMPARE(Driver().ResultCode(), 0);
    // Device 1 uses the register's own rate, so after switching to it the register answers with
    // status 0.
    QCOMPARE(Driver().GetECRStatus(), 0);

    Find<QSpinBox>(page, "seLDNumber")->setValue(2);
    Click(page, "btnSetActiveLD");
    // Device 2 uses a rate the register does not answer at, so the status call fails.
    QVERIFY(Driver().GetECRStatus() != 0);

    Find<QLineEdit>(page, "edtLDName")->clear();
    Click(page, "btnGetActiveLD");
    // GetActiveLD fills the fields from the active device 2, whose rate index 0 shows as "2400".
    QCOMPARE(Find<QLineEdit>(page, "edtLDName")->text(), QStringLiteral("Не та скорость"));
    QCOMPARE(Find<QComboBox>(page, "cbLDBaudrate")->currentText(), QStringLiteral("2400"));

    // seLDNumber still holds 2, so the delete removes the active device and the count drops to 1.
    Click(page, "btnDeleteLD");
    QCOMPARE(Driver().ResultCode(), 0);
    QCOMPARE(Find<QLineEdit>(page, "edtLDCount")->text(), QStringLiteral("1"));
    Find<QSpinBox>(page, "seLDIndex")->setValue(0);
    Click(page, "btnEnumLD");
    QCOMPARE(Find<QLineEdit>(page, "edtLDName")->text(), QStringLiteral("Основная"));
}

void TestDevicesE2E::twoProgramsShareThePortThroughTheServer() {
    TfmPrintServer page;
    page.Initialize();
    Find<QLineEdit>(page, "edtComputerName")->setText(QStringLiteral("localhost"));
    // The page sends the computer name to ServerConnect; "localhost" must connect with result 0.
    Click(page, "btnServerConnect");
    QCOMPARE(Driver().ResultCode(), 0);
    Find<QComboBox>(page, "cbComNumber")->setCurrentIndex(199);
    Click(page, "btnLockPort");
    QCOMPARE(Driver().ResultCode(), 0);
    QCOMPARE(Driver().GetECRStatus(), 0);

    // The console program at LEDGRA_CONSOLE takes property settings and method calls as arguments
    // and runs them in order. It asks for the same port with a 15 s timeout.
    QProcess other;
    other.start(QStringLiteral(LEDGRA_CONSOLE),
                {QStringLiteral("ComNumber=200"), QStringLiteral("Timeout=15000"),
                 QStringLiteral("LockPort()"), QStringLiteral("GetECRStatus()"),
                 QStringLiteral("UnlockPort()")});
    QVERIFY(other.waitForStarted());
    // The port is still locked by this page, so after 700 ms the other program is still waiting
    // inside LockPort.
    QVERIFY(!other.waitForFinished(700)); // waits for this program
    Click(page, "btnUnlockPort");
    // Unlocking here lets the waiting program take the port; exit code 0 means its calls
    // succeeded.
    QVERIFY(other.waitForFinished(15000));
    QCOMPARE(other.exitCode(), 0);

    // The administrator frees a port another program holds.
    Click(page, "btnLockPort");
    QCOMPARE(Driver().ResultCode(), 0);
    QProcess admin;
    // With only a 100 ms timeout, the console's LockPort succeeds right after its AdminUnlockPort,
    // even though this page still holds the port.
    admin.start(QStringLiteral(LEDGRA_CONSOLE),
                {QStringLiteral("ComNumber=200"), QStringLiteral("Timeout=100"),
                 QStringLiteral("AdminUnlockPort()"), QStringLiteral("LockPort()")});
    QVERIFY(admin.waitForFinished(15000));
    QCOMPARE(admin.exitCode(), 0);
    Click(page, "btnServerDisconnect");
    QCOMPARE(Driver().ResultCode(), 0);
}

QTEST_MAIN(TestDevicesE2E)
#include "tst_devices_e2e.moc"
