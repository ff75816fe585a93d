// The component on the embedded virtual register, its settings, the store's
// durability, and the console.

#include "driver/LedgraProtocol.h"
#include "driver/ResultCodes.h"
#include "driver/TLedgra.h"
#include "ledgra/LedgraComponent.h"
#include "ledgra/LedgraConsole.h"
#include "ledgra/LedgraSettings.h"
#include "tests/support/TestDataDir.h"
#include "vregister/VRStore.h"
#include "vregister/VirtualRegister.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QtTest>
#include <sqlite3.h>
#include <thread>

namespace {
TLedgra NewDriver() {
    return TLedgra(std::make_shared<TLedgraComponent>());
}

struct ConsoleRun {
    int status;
    QString out, err;
};
ConsoleRun Console(const QStringList& args) {
    QString out, err;
    QTextStream o(&out), e(&err);
    const int status = LedgraConsole::Run(args, o, e);
    return {status, out, err};
}
} // namespace

class TestLedgra : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Clears the properties-dialog hook after each test, so a hook that one test installed with
    // references to its locals is never called by a later test.
    void cleanup() { TLedgraComponent::SetPropertiesDialog({}); }
    void freshObjectUsesEmbeddedRegister();
    void resultPropertiesAfterEveryCall();
    void pointPositionFromTheConnect_data();
    void pointPositionFromTheConnect();
    void passwords_data();
    void passwords();
    void connectedPropertyConnects();
    void settingsOnlyChangeThroughDialogOrSaveParams();
    void showPropertiesWithoutGui();
    void storeErrorsKeepTheirReason();
    void twoThreadsAndTwoObjectsShareOneRegister();
    void serialNumberSurvivesAProcess();
    void killedProcessKeepsAnsweredWrites();
    void corruptDatabaseIsSetAside();
    void newerDatabaseIsRefusedUntouched();
    void faultInjection();
    void exchangeParamsPerInterface_data();
    void exchangeParamsPerInterface();
    void console_data();
    void console();
    void consoleScript();
};

// With a new data directory and no saved settings, the object starts on the embedded register with
// password 30, and the register is in closed-shift mode with an all-zero serial number.
void TestLedgra::freshObjectUsesEmbeddedRegister() {
    TestDataDir dir;
    TLedgra d = NewDriver();
    QCOMPARE(d.ConnectionType(), LedgraSettings::kEmbedded);
    QCOMPARE(d.Password(), 30);
    QCOMPARE(d.GetECRStatus(), 0);
    QCOMPARE(d.ECRMode(), 4);
    QCOMPARE(d.ECRModeDescription(), QStringLiteral("Закрытая смена"));
    QCOMPARE(d.SerialNumber(), QStringLiteral("0000000000000000"));
    QVERIFY(d.ECRSoftVersion().startsWith(QLatin1Char('D')));
    QCOMPARE(d.ECRSoftDate().date().year(), 2023);
    QVERIFY(QFile::exists(dir.File(QStringLiteral("vregister.db"))));
    // Only the first two parts of the driver version are fixed; the parts after them may change.
    QVERIFY(QStringList({QStringLiteral("4"), QStringLiteral("13")}) ==
            d.DriverVersion().split(QLatin1Char('.')).mid(0, 2));
    QVERIFY(d.DriverBuild() >= 594);
}

void TestLedgra::resultPropertiesAfterEveryCall() {
    TestDataDir dir;
    TLedgra d = NewDriver();
    // ECRInput and ECROutput hold the last request and answer frames as text, with the bytes
    // separated by spaces; only their leading bytes are checked.
    QCOMPARE(d.GetShortECRStatus(), 0);
    QCOMPARE(d.ResultCode(), 0);
    QCOMPARE(d.ResultCodeDescription(), QStringLiteral("Ошибок нет"));
    QVERIFY(d.ECRInput().startsWith(QLatin1String("4C 47 01 01")));  // a request frame
    QVERIFY(d.ECROutput().startsWith(QLatin1String("4C 47 01 02"))); // its answer
    QCOMPARE(d.OperatorNumber(), 30);
    // A component method that fails: its own code and description, never 0.
    QCOMPARE(d.DBQueryDocumentsInSession(), int(RC::DBFileMissing));
    // The description must begin with this text and may carry more after it, such as the file's
    // name.
    QVERIFY(d.ResultCodeDescription().startsWith(QStringLiteral("Файл БД чеков не найден")));
    // A raw command the register does not know.
    d.SetBinaryConversion(1);
    d.SetTransferBytes(QStringLiteral("FC"));
    QCOMPARE(d.ExchangeBytes(), int(RC::NotSupported));
    QCOMPARE(d.ResultCode(), 55);
}

// Amounts carry their decimals from the first call on: the connect reads the
// register's PointPosition. The call's own properties stay the call's.
void TestLedgra::pointPositionFromTheConnect_data() {
    // One row connects explicitly; the other leaves the connect to the first device call.
    QTest::addColumn<bool>("explicitConnect");
    QTest::newRow("Connect") << true;
    QTest::newRow("first device call") << false;
}

void TestLedgra::pointPositionFromTheConnect() {
    QFETCH(bool, explicitConnect);
    TestDataDir dir;
    TLedgra d = NewDriver();
    // A new object has no point position until it has reached the register.
    QVERIFY(!d.PointPosition());
    if (explicitConnect) {
        // Connect reads PointPosition without reporting frames: ECRInput and ECROutput stay empty
        // afterwards.
        QCOMPARE(d.Connect(), 0);
        QCOMPARE(d.ECRInput(), QString());
        QCOMPARE(d.ECROutput(), QString());
    } else {
        // With the implicit connect, the frame left in ECRInput is the call's own request, not the
        // connect's. The hex text is stripped of its spaces, turned back into bytes and decoded to
        // check which method it carries.
        QCOMPARE(d.GetDeviceMetrics(), 0);
        const auto sent = LedgraProtocol::DecodeRequest(
            QByteArray::fromHex(d.ECRInput().toLatin1().replace(' ', "")));
        QVERIFY(sent);
        QCOMPARE(sent->method, MethodId::GetDeviceMetrics);
    }
    QCOMPARE(d.ResultCode(), 0);
    QVERIFY(d.PointPosition());
}

void TestLedgra::passwords_data() {
    // The rows probe both sides of each edge: 0 is refused and 1 accepted, 30 is accepted and 31
    // refused, and a negative value is refused.
    QTest::addColumn<int>("password");
    QTest::addColumn<int>("code");
    QTest::newRow("operator 1") << 1 << 0;
    QTest::newRow("administrator 30") << 30 << 0;
    QTest::newRow("zero") << 0 << int(RC::WrongPassword);
    QTest::newRow("31") << 31 << int(RC::WrongPassword);
    QTest::newRow("negative") << -5 << int(RC::WrongPassword);
}

void TestLedgra::passwords() {
    QFETCH(int, password);
    QFETCH(int, code);
    TestDataDir dir;
    TLedgra d = NewDriver();
    d.SetPassword(password);
    QCOMPARE(d.GetECRStatus(), code);
    // The description matches Ledgra::ResultText for the code in every row, including 0.
    QCOMPARE(d.ResultCodeDescription(), Ledgra::ResultText(code));
    // On success the operator number is the password used; for example, password 1 reports
    // operator 1.
    if (code == 0)
        QCOMPARE(d.OperatorNumber(), password);
    else
        QCOMPARE(d.ECRModeDescription(), QString()); // a refused call gives no outputs
}

void TestLedgra::connectedPropertyConnects() {
    TestDataDir dir;
    TLedgra d = NewDriver();
    QVERIFY(!d.Connected());
    // Setting Connected to true connects like Connect(), and the result code reports that connect.
    d.SetConnected(true);
    QVERIFY(d.Connected());
    QCOMPARE(d.ResultCode(), 0);
    d.SetConnected(false);
    QVERIFY(!d.Connected());
    // With a connection type that has no transport, SetConnected(true) fails, leaves Connected
    // false and puts the reason in ResultCode; the next device call fails with the same code.
    d.SetConnectionType(3); // a type this component has no transport for
    d.SetConnected(true);
    QVERIFY(!d.Connected());
    QCOMPARE(d.ResultCode(), int(RC::ConnectionTypeNotSupported));
    QCOMPARE(d.GetECRStatus(), int(RC::ConnectionTypeNotSupported));
}

void TestLedgra::settingsOnlyChangeThroughDialogOrSaveParams() {
    TestDataDir dir;
    TLedgra a = NewDriver();
    // Setters change only this object and never the file, so a second object still reads the
    // default COM number 1.
    a.SetComNumber(7); // a search probe's setting: not another program's
    QCOMPARE(NewDriver().ComNumber(), 1);

    bool ok = false;
    // The hook stands in for the GUI dialog: it edits the object through ILedgra and returns
    // whether OK was pressed. ok is captured by reference, so the same hook first cancels and then
    // accepts.
    TLedgraComponent::SetPropertiesDialog([&ok](ILedgra& o) {
        o.Set(PropertyId::TCPPort, 4321);
        o.Set(PropertyId::IPAddress, QStringLiteral("10.0.0.5"));
        return ok;
    });
    // ShowProperties returns 0 even when the dialog is cancelled; the cancel shows only in the
    // file staying unchanged, where the TCP port keeps its default 7778.
    QCOMPARE(a.ShowProperties(), 0); // cancelled: nothing saved
    QCOMPARE(NewDriver().TCPPort(), 7778);
    ok = true;
    QCOMPARE(a.ShowProperties(), 0);
    TLedgra b = NewDriver();
    QCOMPARE(b.TCPPort(), 4321);
    QCOMPARE(b.IPAddress(), QStringLiteral("10.0.0.5"));
    // Accepting the dialog saves every property the object holds, including the COM number set
    // before the dialog opened.
    QCOMPARE(b.ComNumber(), 7); // OK saves what the object holds

    b.SetPassword(12);
    // SaveParams is the other path to the file, and it needs no dialog.
    QCOMPARE(b.SaveParams(), 0);
    QCOMPARE(NewDriver().Password(), 12);

    // A damaged value in the file keeps its default.
    QFile f(LedgraSettings::File());
    QVERIFY(f.open(QIODevice::Append));
    // This appends a second [Connection] group with a Timeout that is not a number; the next
    // object keeps its default of 1000.
    f.write("\n[Connection]\nTimeout=abc\n");
    f.close();
    QCOMPARE(NewDriver().Timeout(), 1000);

    // So does a value out of its range.
    {
        QSettings ini(LedgraSettings::File(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Connection/Timeout"), -5);
        ini.setValue(QStringLiteral("Connection/TCPPort"), 70000);
        ini.setValue(QStringLiteral("Connection/ConnectionType"), 42);
    }
    TLedgra c = NewDriver();
    // A negative timeout, a port past 65535 and an unknown connection type each fall back to their
    // own default.
    QCOMPARE(c.Timeout(), 1000);
    QCOMPARE(c.TCPPort(), 7778);
    QCOMPARE(c.ConnectionType(), LedgraSettings::kEmbedded);

    // A file that cannot be written names itself in the description.
    QVERIFY(QFile::remove(LedgraSettings::File()));
    // A directory with the file's name makes SaveParams fail with FileError, and the description
    // names the file.
    QVERIFY(QDir().mkdir(LedgraSettings::File()));
    QCOMPARE(c.SaveParams(), int(RC::FileError));
    QVERIFY2(c.ResultCodeDescription().contains(QStringLiteral("ledgra.ini")),
             qPrintable(c.ResultCodeDescription()));

    // A settings file that never ends is not read: the defaults hold.
    QVERIFY(QDir().rmdir(LedgraSettings::File()));
    // The settings file becomes a link to /dev/zero, whose bytes never end; reading must stop at a
    // limit, and the default password 30 holds.
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), LedgraSettings::File()));
    QCOMPARE(NewDriver().Password(), 30);
    // Nor is one with a serialized value claiming gigabytes: none of ours has one.
    QVERIFY(QFile::remove(LedgraSettings::File()));
    // The forged file also sets Password=12, yet the object reads 30, so one bad value discards
    // the whole file, not just that value.
    QFile forged(LedgraSettings::File());
    QVERIFY(forged.open(QIODevice::WriteOnly));
    forged.write(
        "[Connection]\nPassword=12\nIPAddress=@Variant(\\0\\0\\0\\n\\x7f\\xff\\xff\\xf0)\n");
    forged.close();
    QCOMPARE(NewDriver().Password(), 30);
}

void TestLedgra::storeErrorsKeepTheirReason() {
    TestDataDir dir;
    TLedgra d = NewDriver();
    // The first call creates the register's tables.
    QCOMPARE(d.GetShortECRStatus(), 0);
    {
        // A second VRStore on the same database file drops a table behind the component's back;
        // the scope closes it before the next call.
        VRStore s(VR::DefaultRegisterPath());
        s.Exec("DROP TABLE totals");
    }
    d.SetRegisterNumber(241);
    // With the totals table gone, GetCashReg fails, and SQLite's own message must reach
    // ResultCodeDescription unchanged.
    QCOMPARE(d.GetCashReg(), int(RC::StoreError));
    QVERIFY2(d.ResultCodeDescription().contains(QStringLiteral("no such table")),
             qPrintable(d.ResultCodeDescription()));
}

void TestLedgra::showPropertiesWithoutGui() {
    TestDataDir dir;
    TLedgra d = NewDriver();
    // QTEST_GUILESS_MAIN creates only a QCoreApplication, so the dialog cannot be shown and the
    // call returns NoGui instead.
    QCOMPARE(d.ShowProperties(), int(RC::NoGui)); // no QApplication in this test
}

// Two threads share one component and a third uses its own object on the same database. All 600
// calls must return 0, so neither concurrent calls on one object nor two objects on one store may
// produce an error code.
void TestLedgra::twoThreadsAndTwoObjectsShareOneRegister() {
    TestDataDir dir;
    auto shared = std::make_shared<TLedgraComponent>();
    // The counter is atomic because all three threads add to it.
    std::atomic<int> failures{0};
    auto onShared = [&] {
        TLedgra d(shared);
        for (int i = 0; i < 200; ++i)
            failures += d.GetShortECRStatus() != 0;
    };
    auto ownObject = [&] {
        TLedgra d = NewDriver();
        for (int i = 0; i < 200; ++i)
            failures += d.GetECRStatus() != 0;
    };
    std::thread t1(onShared), t2(onShared), t3(ownObject);
    t1.join();
    t2.join();
    t3.join();
    QCOMPARE(failures.load(), 0);
}

void TestLedgra::serialNumberSurvivesAProcess() {
    TestDataDir dir;
    QProcess p;
    // LEDGRA_CONSOLE is a macro holding the console executable's path. One process writes the
    // serial number and a second reads it, so the value must reach the database, not just one
    // process's memory.
    p.start(QStringLiteral(LEDGRA_CONSOLE),
            {QStringLiteral("SerialNumber=0012345678"), QStringLiteral("SetSerialNumber()")});
    QVERIFY(p.waitForFinished());
    QCOMPARE(p.exitCode(), 0);
    p.start(QStringLiteral(LEDGRA_CONSOLE),
            {QStringLiteral("ReadSerialNumber()"), QStringLiteral("SerialNumber?")});
    QVERIFY(p.waitForFinished());
    QVERIFY(QString::fromUtf8(p.readAllStandardOutput())
                .contains(QLatin1String("SerialNumber = 0012345678")));
    // Written once: a second write is refused and changes nothing.
    TLedgra d = NewDriver();
    // The serial number can be written once: a second SetSerialNumber fails with NotInMode, and
    // ReadSerialNumber still returns the first value.
    d.SetSerialNumber(QStringLiteral("99"));
    QCOMPARE(d.SetSerialNumber(), int(RC::NotInMode));
    d.ReadSerialNumber();
    QCOMPARE(d.SerialNumber(), QStringLiteral("0012345678"));
}

void TestLedgra::killedProcessKeepsAnsweredWrites() {
    TestDataDir dir;
    QFile script(dir.File(QStringLiteral("writes.txt")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    for (int i = 1; i <= 5000; ++i)
        script.write(QStringLiteral("Timeout=%1\nSetExchangeParam()\n").arg(i % 250 + 1).toUtf8());
    script.close();
    QProcess p;
    p.start(QStringLiteral(LEDGRA_CONSOLE), {QStringLiteral("--script"), script.fileName()});
    QVERIFY(p.waitForStarted());
    QByteArray out;
    // Output is read until at least 300 writes have been answered, or until 10 seconds pass with
    // no output.
    while (out.count("SetExchangeParam: 0") < 300 && p.waitForReadyRead(10000))
        out += p.readAllStandardOutput();
    p.kill(); // SIGKILL in the middle of the writes
    p.waitForFinished();
    out += p.readAllStandardOutput();
    // The count includes everything the process printed before it died.
    const int answered = int(out.count("SetExchangeParam: 0"));
    QVERIFY(answered >= 300);
    QVERIFY(answered < 5000);
    // The database opens and holds at least every write answered with 0.
    TLedgra d = NewDriver();
    d.SetPortNumber(0);
    QCOMPARE(d.GetExchangeParam(), 0);
    const int last = d.Timeout();
    // The stored timeout is either the last answered write's value or the next write's, which may
    // have committed before the kill cut off its answer. For example, 300 answered gives 300 % 250
    // + 1 = 51, or 52 from write 301.
    QVERIFY2(last == answered % 250 + 1 || last == (answered + 1) % 250 + 1,
             qPrintable(QStringLiteral("answered %1, stored %2").arg(answered).arg(last)));
}

void TestLedgra::corruptDatabaseIsSetAside() {
    TestDataDir dir;
    const QString db = dir.File(QStringLiteral("vregister.db"));
    // 8192 bytes of 'x' cannot be opened as a SQLite database.
    const QByteArray garbage(8192, 'x');
    QFile f(db);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(garbage);
    f.close();
    TLedgra d = NewDriver();
    QCOMPARE(d.GetECRStatus(), int(RC::StoreCorrupt));
    QVERIFY(d.ResultCodeDescription().contains(QLatin1String(".corrupt-")));
    // The damaged file is renamed with a .corrupt- suffix; exactly one such file must exist.
    const QStringList aside =
        QDir(dir.Path()).entryList({QStringLiteral("vregister.db.corrupt-*")});
    QCOMPARE(aside.size(), 1);
    QFile kept(dir.File(aside.first()));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), garbage); // set aside, never replaced in place
    // The next call creates a new register where the renamed file was.
    QCOMPARE(d.GetECRStatus(), 0);     // the next call reaches a new register
}

void TestLedgra::newerDatabaseIsRefusedUntouched() {
    TestDataDir dir;
    const QString db = dir.File(QStringLiteral("vregister.db"));
    sqlite3* h = nullptr;
    QCOMPARE(sqlite3_open(db.toUtf8().constData(), &h), SQLITE_OK);
    // The database is marked with user_version 99, which this test treats as newer than the
    // store's schema.
    QCOMPARE(sqlite3_exec(h, "CREATE TABLE future(x); PRAGMA user_version=99;", nullptr, nullptr,
                          nullptr),
             SQLITE_OK);
    sqlite3_close(h);
    TLedgra d = NewDriver();
    QCOMPARE(d.GetECRStatus(), int(RC::StoreError));
    // The newer database is refused with StoreError, and no file is set aside as corrupt, so it
    // stays as written.
    QVERIFY(QDir(dir.Path()).entryList({QStringLiteral("*.corrupt-*")}).isEmpty());

    // An older database is migrated forward and keeps its state.
    const QString old = dir.File(QStringLiteral("old.db"));
    // This file keeps SQLite's default user_version of 0. Opening it as a VRStore raises
    // user_version to kSchemaVersion and keeps the existing table's rows.
    QCOMPARE(sqlite3_open(old.toUtf8().constData(), &h), SQLITE_OK);
    QCOMPARE(sqlite3_exec(h, "CREATE TABLE keep(x); INSERT INTO keep VALUES (7);", nullptr, nullptr,
                          nullptr),
             SQLITE_OK);
    sqlite3_close(h);
    VRStore s(old);
    QCOMPARE(s.Scalar("PRAGMA user_version")->toInt(), VRStore::kSchemaVersion);
    QCOMPARE(s.Scalar("SELECT x FROM keep")->toInt(), 7);
}

void TestLedgra::faultInjection() {
    TestDataDir dir;
    auto c = std::make_shared<TLedgraComponent>();
    TLedgra d(c);
    QString text;
    // "fault <method> <code> <count>" makes the next three GetECRStatus calls return 80; the
    // fourth call runs normally.
    QCOMPARE(c->ServiceCommand(QStringLiteral("fault GetECRStatus 80 3"), &text), 0);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(d.GetECRStatus(), 80);
    QCOMPARE(d.GetECRStatus(), 0);

    // "drop 1" fails one call with NoLink and leaves the object disconnected; the call after it
    // reconnects and succeeds.
    QCOMPARE(c->ServiceCommand(QStringLiteral("drop 1"), &text), 0);
    QCOMPARE(d.GetShortECRStatus(), int(RC::NoLink));
    QVERIFY(!d.Connected());
    QCOMPARE(d.GetShortECRStatus(), 0);

    // An answer later than the timeout is lost, like on a wire.
    QCOMPARE(c->ServiceCommand(QStringLiteral("delay GetShortECRStatus 1200"), &text), 0);
    d.SetTimeout(1000);
    QCOMPARE(d.GetShortECRStatus(), int(RC::NoLink));
    QCOMPARE(c->ServiceCommand(QStringLiteral("clear-faults"), &text), 0);
    QCOMPARE(d.GetShortECRStatus(), 0);

    // clock-offset shifts the register's clock by a number of seconds; 86400 seconds is one day,
    // so Date after GetECRStatus is tomorrow.
    QCOMPARE(c->ServiceCommand(QStringLiteral("clock-offset 86400"), &text), 0);
    d.GetECRStatus();
    QCOMPARE(d.Date().date(), QDate::currentDate().addDays(1));

    // Values the register cannot hold are refused where they enter: a clock
    // past the years its documents can carry, a code wider than a result code.
    for (const char* bad : {"fault NoSuchMethod 1", "profile nonsense", "clock-offset 9999999999",
                            "clock-offset -999999999", "fault GetECRStatus 9999999999999"})
        QCOMPARE(c->ServiceCommand(QString::fromLatin1(bad), &text), int(RC::BadPropertyValue));
    // The refused commands left the earlier one-day offset in place.
    QCOMPARE(d.GetECRStatus(), 0);
    QCOMPARE(d.Date().date(), QDate::currentDate().addDays(1));
}

void TestLedgra::exchangeParamsPerInterface_data() {
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("code");
    // PortNumber selects the interface: 0, 3 and 128 are accepted, while 4 and -1 are refused with
    // BadParameters.
    QTest::newRow("RS-232") << 0 << 0;
    QTest::newRow("WiFi") << 3 << 0;
    QTest::newRow("TCP socket") << 128 << 0;
    QTest::newRow("no such interface") << 4 << int(RC::BadParameters);
    QTest::newRow("negative") << -1 << int(RC::BadParameters);
}

void TestLedgra::exchangeParamsPerInterface() {
    QFETCH(int, port);
    QFETCH(int, code);
    TestDataDir dir;
    TLedgra d = NewDriver();
    d.SetPortNumber(port);
    d.SetBaudRate(4);
    d.SetTimeout(150);
    d.SetTCPPort(4145);
    QCOMPARE(d.SetExchangeParam(), code);
    // The values are zeroed on the object first, so the read-back must come from the register and
    // not from the object's own properties.
    d.SetBaudRate(0);
    d.SetTimeout(0);
    d.SetTCPPort(0);
    QCOMPARE(d.GetExchangeParam(), code);
    // On refusal, both calls return BadParameters and the values are not checked.
    if (code == 0) {
        QCOMPARE(d.BaudRate(), 4);
        QCOMPARE(d.Timeout(), 150);
        QCOMPARE(d.TCPPort(), 4145);
    }
}

void TestLedgra::console_data() {
    // Each row gives the arguments, the exit status and the exact stdout. In these rows, 0 means
    // every call succeeded, 1 means a call failed but every item ran, and 2 means the arguments
    // were refused before anything ran.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::newRow("status report")
        << QStringList{"Password=30", "GetECRStatus()", "ECRMode?", "ECRModeDescription?"} << 0
        << "GetECRStatus: 0 Ошибок нет\nECRMode = 4\nECRModeDescription = Закрытая смена\n";
    QTest::newRow("failed call, later items still run")
        << QStringList{"Password=99", "GetECRStatus()", "Password=30", "GetShortECRStatus()"} << 1
        << "GetECRStatus: 79 Неверный пароль\nGetShortECRStatus: 0 Ошибок нет\n";
    QTest::newRow("unknown member runs nothing")
        << QStringList{"GetECRStatus()", "Bogus?"} << 2 << "";
    QTest::newRow("value of the wrong type") << QStringList{"Password=abc"} << 2 << "";
    QTest::newRow("not an item") << QStringList{"GetECRStatus"} << 2 << "";
    // Files that never end are refused at their limit, not read until memory runs out.
    QTest::newRow("empty connection")
        << QStringList{"--connection", "", "GetECRStatus()"} << 2 << "";
    // A script that never ends is refused at its size limit as an argument error.
    QTest::newRow("script without end") << QStringList{"--script", "/dev/zero"} << 2 << "";
    // The table file is read by the ImportTables call itself, so it fails as a call with status 1
    // and its message, not as an argument error.
    QTest::newRow("table file without end")
        << QStringList{"FileName=/dev/zero", "ImportTables()"} << 1
        << "ImportTables: -1007 Файл /dev/zero больше 16 МБ: это не файл таблиц\n";
    // Amounts print with four decimals, booleans print as 0 or 1, an unsigned 32-bit value stays
    // whole, and bytes print as uppercase hex pairs separated by spaces.
    QTest::newRow("value formats")
        << QStringList{"Summ1=12.5",  "Summ1?",       "Connected?", "FiscalSign=4294967295",
                       "FiscalSign?", "TLVData=0aff", "TLVData?"}
        << 0 << "Summ1 = 12.5000\nConnected = 0\nFiscalSign = 4294967295\nTLVData = 0A FF\n";
    // The console echoes the injected fault; the first call fails with code 75, and the second
    // succeeds.
    QTest::newRow("fault injection") << QStringList{"--fault", "GetShortECRStatus=75x1",
                                                    "GetShortECRStatus()", "GetShortECRStatus()"}
                                     << 1
                                     << "GetShortECRStatus: код 75, 1 раз\nGetShortECRStatus: 75 "
                                        "Буфер чека переполнен\nGetShortECRStatus: 0 Ошибок нет\n";
    // --profile echoes its name, and the register then reports that model in UModel.
    QTest::newRow("profile") << QStringList{"--profile", "model254", "GetDeviceMetrics()",
                                            "UModel?"}
                             << 0 << "model254\nGetDeviceMetrics: 0 Ошибок нет\nUModel = 254\n";
    // --vr commands run in order before the items, and each prints its own line.
    QTest::newRow("service command, then the items")
        << QStringList{"--vr",
                       "offline",
                       "--vr",
                       "online 7",
                       "FNGetInfoExchangeStatus()",
                       "InfoExchangeStatus?"}
        << 0
        << "нет связи с ОФД\nОФД на связи\nFNGetInfoExchangeStatus: 0 Ошибок нет\n"
           "InfoExchangeStatus = 1\n";
    QTest::newRow("service command missing") << QStringList{"--vr"} << 2 << "";
    QTest::newRow("unknown service command runs nothing")
        << QStringList{"--vr", "bogus", "GetECRStatus()"} << 2 << "";
    // No listener on loopback port 1: the call fails with status 1, and the empty expected output
    // means stdout is not compared.
    QTest::newRow("unreachable tcp")
        << QStringList{"--connection", "tcp://127.0.0.1:1", "GetECRStatus()"} << 1 << "";
    QTest::newRow("bad connection")
        << QStringList{"--connection", "serial", "GetECRStatus()"} << 2 << "";
    // The embedded register's serial port answers at its own rate only.
    QTest::newRow("serial port") << QStringList{"--connection", "COM200", "GetShortECRStatus()"}
                                 << 0 << "GetShortECRStatus: 0 Ошибок нет\n";
    QTest::newRow("serial port at another rate")
        << QStringList{"--connection", "com200:4800", "GetShortECRStatus()"} << 1
        << "GetShortECRStatus: -1 Нет связи\n";
    QTest::newRow("serial rate unknown")
        << QStringList{"--connection", "com200:1234", "GetShortECRStatus()"} << 2 << "";
}

void TestLedgra::console() {
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, out);
    TestDataDir dir;
    const ConsoleRun r = Console(args);
    QCOMPARE(r.status, status);
    // Output is compared when the row gives one, and for status 2, where it must be empty; a
    // status-2 run must also write its reason to stderr.
    if (!out.isEmpty() || status == 2)
        QCOMPARE(r.out, out);
    if (status == 2)
        QVERIFY(!r.err.isEmpty());
}

void TestLedgra::consoleScript() {
    TestDataDir dir;
    QFile f(dir.File(QStringLiteral("s.txt")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The script skips comment and blank lines and trims the spaces around each item.
    f.write("# a comment\n\nPassword=30\n  ReadSerialNumber()  \nSerialNumber?\n");
    f.close();
    const ConsoleRun r = Console({QStringLiteral("--script"), f.fileName()});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out,
             QStringLiteral("ReadSerialNumber: 0 Ошибок нет\nSerialNumber = 0000000000000000\n"));
}

// Only a QCoreApplication is created here, which showPropertiesWithoutGui relies on for its NoGui
// result.
QTEST_GUILESS_MAIN(TestLedgra)
#include "tst_ledgra.moc"
