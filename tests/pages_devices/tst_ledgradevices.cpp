// The component's logical devices, the print server's port locks across
// objects and processes.

#include "driver/ResultCodes.h"
#include "driver/TLedgra.h"
#include "ledgra/LedgraComponent.h"
#include "ledgra/LedgraPrintServer.h"
#include "tests/support/TestDataDir.h"

#include <QElapsedTimer>
#include <QHostInfo>
#include <QProcess>
#include <QtTest>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/PortLock.h"

namespace {
// Each call builds a new driver on its own component. The tests show that separate objects share
// the computer's device list and port locks.
TLedgra NewDriver() {
    return TLedgra(std::make_shared<TLedgraComponent>());
}

// Sets the five properties AddLD and SetParamLD read; the computer name defaults to empty.
void Describe(TLedgra& d, const QString& name, int com, int baud, int timeout,
              const QString& computer = {}) {
    d.SetLDName(name);
    d.SetLDComNumber(com);
    d.SetLDBaudrate(baud);
    d.SetLDTimeout(timeout);
    d.SetLDComputerName(computer);
}

// Refreshes LDCount with GetCountLD, then enumerates indexes 0..n-1 as "number:name". A failed
// enumeration shows as "<fail>".
QStringList Names(TLedgra& d) {
    QStringList names;
    d.GetCountLD();
    const int n = d.LDCount();
    for (int i = 0; i < n; ++i) {
        d.SetLDIndex(i);
        if (d.EnumLD() != 0)
            names << QStringLiteral("<fail>");
        else
            names << QStringLiteral("%1:%2").arg(d.LDNumber()).arg(d.LDName());
    }
    return names;
}

// Another process that holds the lock of a port until it is killed.
pid_t HoldInChild(int com) {
    const QByteArray path = QFile::encodeName(Platform::PortLockFile(com));
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls in the child.
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        // If the open or the lock fails, the child exits without writing the byte.
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
            ::_exit(1);
        const char c = 1;
        (void)!::write(ready[1], &c, 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char c = 0;
    const bool ok = ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
    return ok ? pid : -1;
}
} // namespace

class TestLedgraDevices : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A new data directory for each test. The tests expect the first added device to get number 1
    // every time.
    void init() { FDir = std::make_unique<TestDataDir>(); }
    void cleanup() { FDir.reset(); }

    void logicalDevicesAddEnumerateDelete();
    void logicalDeviceParameters();
    void badProfilesAreRefused_data();
    void badProfilesAreRefused();
    void activeDeviceSwitchesTheConnection();
    void activeDeviceSurvivesOnlyThroughSaveParams();
    void portLockOneOwnerAndAWaitingClient();
    void deadOwnersLockIsReleased();
    void adminUnlockBreaksAnotherOwnersLock();
    void twoProgramsShareTheRegister();
    void serverConnect_data();
    void serverConnect();

private:
    std::unique_ptr<TestDataDir> FDir;
};

void TestLedgraDevices::logicalDevicesAddEnumerateDelete() {
    TLedgra a = NewDriver();
    Describe(a, QStringLiteral("Касса 1"), 200, 6, 1000);
    // Numbers start at 1, and AddLD puts the new device's number in LDNumber.
    QCOMPARE(a.AddLD(), 0);
    QCOMPARE(a.LDNumber(), 1);
    QCOMPARE(a.LDCount(), 1);
    Describe(a, QStringLiteral("Касса 2"), 3, 2, 500);
    QCOMPARE(a.AddLD(), 0);
    QCOMPARE(a.LDNumber(), 2);

    // The list is the computer's: another object sees it at once.
    TLedgra b = NewDriver();
    QCOMPARE(Names(b), QStringList({"1:Касса 1", "2:Касса 2"}));

    b.SetLDNumber(1);
    QCOMPARE(b.DeleteLD(), 0);
    QCOMPARE(b.LDCount(), 1);
    // A number is never given twice while a higher one exists.
    Describe(a, QStringLiteral("Касса 3"), 4, 6, 1000);
    QCOMPARE(a.AddLD(), 0);
    QCOMPARE(a.LDNumber(), 3);
    QCOMPARE(Names(a), QStringList({"2:Касса 2", "3:Касса 3"}));

    a.SetLDNumber(1);
    QCOMPARE(a.DeleteLD(), int(RC::LDNotFound));
    QCOMPARE(a.ResultCodeDescription(), Ledgra::ResultDescription(int(RC::LDNotFound)));
    // Two devices remain, so index 2 is past the end, as deleting the absent number 1 was.
    a.SetLDIndex(2);
    QCOMPARE(a.EnumLD(), int(RC::LDNotFound));
}

void TestLedgraDevices::logicalDeviceParameters() {
    TLedgra d = NewDriver();
    Describe(d, QStringLiteral("Склад"), 5, 3, 700, QStringLiteral("localhost"));
    QCOMPARE(d.AddLD(), 0);
    d.SetLDNumber(1);
    Describe(d, QStringLiteral("Склад 2"), 7, 9, 1500, QStringLiteral("host2"));
    QCOMPARE(d.SetParamLD(), 0);

    // Junk values written first; GetParamLD must overwrite every one of them with the stored
    // profile.
    Describe(d, QString(), 1, 0, 1);
    d.SetLDNumber(1);
    QCOMPARE(d.GetParamLD(), 0);
    QCOMPARE(d.LDName(), QStringLiteral("Склад 2"));
    QCOMPARE(d.LDComNumber(), 7);
    QCOMPARE(d.LDBaudrate(), 9);
    QCOMPARE(d.LDTimeout(), 1500);
    QCOMPARE(d.LDComputerName(), QStringLiteral("host2"));

    // Both reading and writing parameters for the absent number 9 fail with LDNotFound.
    d.SetLDNumber(9);
    QCOMPARE(d.GetParamLD(), int(RC::LDNotFound));
    QCOMPARE(d.SetParamLD(), int(RC::LDNotFound));
}

// Each row breaks one rule while the others hold: port outside 1..256, rate outside the accepted
// range (10 and -1 fail, 0 and 9 pass elsewhere), or timeout 0.
void TestLedgraDevices::badProfilesAreRefused_data() {
    QTest::addColumn<int>("com");
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("timeout");
    QTest::newRow("no port") << 0 << 6 << 1000;
    QTest::newRow("port 257") << 257 << 6 << 1000;
    QTest::newRow("no speed") << 1 << -1 << 1000;
    QTest::newRow("speed 10") << 1 << 10 << 1000;
    QTest::newRow("timeout 0") << 1 << 6 << 0;
}

void TestLedgraDevices::badProfilesAreRefused() {
    QFETCH(int, com);
    QFETCH(int, baud);
    QFETCH(int, timeout);
    TLedgra d = NewDriver();
    Describe(d, QStringLiteral("ok"), 1, 6, 1000);
    QCOMPARE(d.AddLD(), 0);
    Describe(d, QStringLiteral("bad"), com, baud, timeout);
    // A refused profile changes nothing: neither AddLD nor SetParamLD on device 1 alters the list.
    QCOMPARE(d.AddLD(), int(RC::BadPropertyValue));
    d.SetLDNumber(1);
    QCOMPARE(d.SetParamLD(), int(RC::BadPropertyValue));
    QCOMPARE(Names(d), QStringList({"1:ok"}));
}

void TestLedgraDevices::activeDeviceSwitchesTheConnection() {
    TLedgra d = NewDriver();
    // The embedded register's port at its own rate, and at another rate it
    // does not answer.
    Describe(d, QStringLiteral("embedded"), 200, 6, 1000);
    QCOMPARE(d.AddLD(), 0);
    Describe(d, QStringLiteral("wrong rate"), 200, 2, 300);
    QCOMPARE(d.AddLD(), 0);

    // No device is active until SetActiveLD, so GetActiveLD fails.
    QCOMPARE(d.GetActiveLD(), int(RC::LDNotFound));
    d.SetLDNumber(1);
    QCOMPARE(d.SetActiveLD(), 0);
    // Activating copies the device's port into ComNumber; device 2 below also shows its timeout
    // copied into Timeout.
    QCOMPARE(d.ComNumber(), 200);
    QCOMPARE(d.GetECRStatus(), 0);

    d.SetLDNumber(2);
    QCOMPARE(d.SetActiveLD(), 0);
    QCOMPARE(d.Timeout(), 300);
    QVERIFY(d.GetECRStatus() != 0);
    // GetActiveLD fills LDNumber and LDName from the active device.
    QCOMPARE(d.GetActiveLD(), 0);
    QCOMPARE(d.LDNumber(), 2);
    QCOMPARE(d.LDName(), QStringLiteral("wrong rate"));

    // Deleting the device in use leaves none active.
    QCOMPARE(d.DeleteLD(), 0);
    QCOMPARE(d.GetActiveLD(), int(RC::LDNotFound));
}

void TestLedgraDevices::activeDeviceSurvivesOnlyThroughSaveParams() {
    {
        TLedgra d = NewDriver();
        Describe(d, QStringLiteral("one"), 200, 6, 1000);
        QCOMPARE(d.AddLD(), 0);
        d.SetLDNumber(1);
        QCOMPARE(d.SetActiveLD(), 0);
    }
    // A new object sees no active device, so SetActiveLD alone is not kept after the object goes
    // away.
    QCOMPARE(NewDriver().GetActiveLD(), int(RC::LDNotFound));
    {
        TLedgra d = NewDriver();
        d.SetLDNumber(1);
        QCOMPARE(d.SetActiveLD(), 0);
        // SaveParams stores the choice, and the next object starts with device 1 active on COM200
        // and a working register.
        QCOMPARE(d.SaveParams(), 0);
    }
    TLedgra d = NewDriver();
    QCOMPARE(d.GetActiveLD(), 0);
    QCOMPARE(d.LDNumber(), 1);
    QCOMPARE(d.ComNumber(), 200);
    QCOMPARE(d.GetECRStatus(), 0);
}

void TestLedgraDevices::portLockOneOwnerAndAWaitingClient() {
    TLedgra owner = NewDriver();
    TLedgra client = NewDriver();
    owner.SetComNumber(7);
    client.SetComNumber(7);
    QCOMPARE(owner.LockPort(), 0);
    // The owner may lock its own port again and still holds it.
    QCOMPARE(owner.LockPort(), 0); // the owner asking again keeps it

    client.SetTimeout(100);
    QElapsedTimer t;
    t.start();
    QCOMPARE(client.LockPort(), int(RC::PortBusy));
    // A busy port makes the client wait about its timeout before giving up; the 10 ms of slack
    // allows for timer rounding.
    QVERIFY(t.elapsed() >= 90);

    // A waiting client gets the port when the owner lets go.
    client.SetTimeout(5000);
    // The owner releases after 300 ms while the client, allowed 5000 ms, is waiting. The client
    // gets the port once it is freed, at least 250 ms later.
    std::thread release([&] {
        QThread::msleep(300);
        owner.UnlockPort();
    });
    t.restart();
    const int code = client.LockPort();
    release.join();
    QCOMPARE(code, 0);
    QVERIFY(t.elapsed() >= 250);
    owner.SetTimeout(50);
    // Ownership has moved: the former owner now waits and gets PortBusy.
    QCOMPARE(owner.LockPort(), int(RC::PortBusy));
    // Another port is free meanwhile.
    owner.SetComNumber(8);
    QCOMPARE(owner.LockPort(), 0);
}

void TestLedgraDevices::deadOwnersLockIsReleased() {
    // Another process holds port 9, so this process cannot take it within 50 ms.
    const pid_t child = HoldInChild(9);
    QVERIFY(child > 0);
    TLedgra d = NewDriver();
    d.SetComNumber(9);
    d.SetTimeout(50);
    QCOMPARE(d.LockPort(), int(RC::PortBusy));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    QCOMPARE(d.LockPort(), 0);
}

void TestLedgraDevices::adminUnlockBreaksAnotherOwnersLock() {
    const pid_t child = HoldInChild(11);
    QVERIFY(child > 0);
    TLedgra admin = NewDriver();
    TLedgra client = NewDriver();
    client.SetComNumber(11);
    client.SetTimeout(50);
    QCOMPARE(client.LockPort(), int(RC::PortBusy));
    admin.SetComNumber(11);
    // AdminUnlockPort removes the lock of a process that is still alive.
    QCOMPARE(admin.AdminUnlockPort(), 0);
    QCOMPARE(client.LockPort(), 0);

    // All ports at once; the object that held one knows it is gone and
    // must wait like anyone else.
    QCOMPARE(admin.AdminUnlockPorts(), 0);
    TLedgra other = NewDriver();
    other.SetComNumber(11);
    QCOMPARE(other.LockPort(), 0);
    QCOMPARE(client.LockPort(), int(RC::PortBusy));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

void TestLedgraDevices::twoProgramsShareTheRegister() {
    TLedgra first = NewDriver();
    first.SetComNumber(200);
    // Locks COM200 and checks the register answers, so the second program finds the port held.
    QCOMPARE(first.LockPort(), 0);
    QCOMPARE(first.GetECRStatus(), 0);

    // The second program asks for the port, waits, and prints once the
    // first lets go.
    QProcess second;
    second.start(QStringLiteral(LEDGRA_CONSOLE),
                 {QStringLiteral("ComNumber=200"), QStringLiteral("Timeout=10000"),
                  QStringLiteral("LockPort()"), QStringLiteral("GetECRStatus()"),
                  QStringLiteral("UnlockPort()")});
    QVERIFY(second.waitForStarted());
    // After 700 ms the second program is still inside its LockPort wait.
    QVERIFY(!second.waitForFinished(700)); // still waiting for the port
    first.UnlockPort();
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitCode(), 0);

    // A program that will not wait is told the port is busy.
    QCOMPARE(first.LockPort(), 0);
    QProcess impatient;
    impatient.start(QStringLiteral(LEDGRA_CONSOLE),
                    {QStringLiteral("ComNumber=200"), QStringLiteral("Timeout=100"),
                     QStringLiteral("LockPort()")});
    QVERIFY(impatient.waitForFinished(10000));
    // Exit code 1 reports the failed LockPort, after its 100 ms wait runs out.
    QCOMPARE(impatient.exitCode(), 1);
}

void TestLedgraDevices::serverConnect_data() {
    QTest::addColumn<QString>("computer");
    QTest::addColumn<int>("code");
    // An empty name, "localhost", the loopback address and this computer's own name all connect
    // with result 0. Any other address gives ServerUnavailable.
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("localhost") << "localhost" << 0;
    QTest::newRow("loopback") << "127.0.0.1" << 0;
    QTest::newRow("this host") << QHostInfo::localHostName() << 0;
    QTest::newRow("another") << "192.0.2.10" << int(RC::ServerUnavailable);
}

void TestLedgraDevices::serverConnect() {
    QFETCH(QString, computer);
    QFETCH(int, code);
    TLedgra d = NewDriver();
    // Disconnecting before any connect fails with ServerNotConnected.
    QCOMPARE(d.ServerDisconnect(), int(RC::ServerNotConnected));
    d.SetComputerName(computer);
    QCOMPARE(d.ServerConnect(), code);
    if (code != 0) {
        // The failure description includes the computer name that was asked for.
        QVERIFY(d.ResultCodeDescription().contains(computer));
        return;
    }
    // Disconnecting lets the port go.
    d.SetComNumber(12);
    QCOMPARE(d.LockPort(), 0);
    // ServerDisconnect also gives up the port lock, so a new object can take port 12 at once.
    QCOMPARE(d.ServerDisconnect(), 0);
    TLedgra other = NewDriver();
    other.SetComNumber(12);
    QCOMPARE(other.LockPort(), 0);
}

// The tests use no widgets, so they run without a GUI application.
QTEST_GUILESS_MAIN(TestLedgraDevices)
#include "tst_ledgradevices.moc"
