// The peripheral pages through their own buttons against the embedded
// virtual register: the scan lists exactly the codes the register answers
// with "command not supported"; a raw command and its answer; the presenter
// moving a cut receipt; the older printer's status from the register's
// state; ping; and the endurance test running rounds and stopping.

#include "driver/DeviceFacts.h"
#include "driver/ResultCodes.h"
#include "driver/untDriver.h"
#include "pages/periph/fmuCommand.h"
#include "pages/periph/fmuIBMPrinter.h"
#include "pages/periph/fmuPresenter.h"
#include "pages/periph/fmuTest.h"
#include "tests/support/PageTestSupport.h"
#include "tests/support/RegisteredRegister.h"
#include "tests/support/WidgetTestSupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>

namespace {
// Runs the peripheral pages end to end by clicking their buttons while the fake driver is backed
// by a virtual register. Results therefore come from that register's state, not from scripted
// answers. Raw sends hex bytes straight through ExchangeBytes, so a case can compare a page's
// output with the register's own answers. Registered brings the register to an open shift for the
// cases that need one. Settings go to a temporary directory for the whole run, and cleanup fails
// any case that leaves entries in F.Shown.
const char kFakeClass[] = "{TEST-FAKE-PERIPH-E2E}";
// Polling limit in milliseconds for waits on the endurance runs.
constexpr int kWaitMs = 20000;

// Turns binary conversion on, loads the hex text as transfer bytes and exchanges. It returns the
// result code and, when answer is given, the bytes read back after the exchange.
int Raw(const QString& hex, QString* answer = nullptr) {
    TDriver& d = Driver();
    d.SetBinaryConversion(1);
    d.SetTransferBytes(hex);
    const int r = d.ExchangeBytes();
    if (answer)
        *answer = d.TransferBytes();
    return r;
}

void SetText(QWidget& page, const char* edit, const QString& text) {
    Find<QLineEdit>(page, edit)->setText(text);
}

// The cut receipt the presenter takes in.
void PrintAndCut() {
    // Prints one line, then cuts with cut type true; a failing QCOMPARE here returns from this
    // helper only, and the calling test goes on.
    TDriver& d = Driver();
    d.SetStringForPrinting(QStringLiteral("Чек"));
    QCOMPARE(d.PrintString(), 0);
    d.SetCutType(true);
    QCOMPARE(d.CutCheck(), 0);
}
} // namespace

class TestPeriphE2E : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void scanListsExactlyTheCodesAnswered55();
    void rawCommands_data();
    void rawCommands();
    void presenterMovesTheReceipt();
    void ibmStatusFromTheRegister();
    void ping();
    void enduranceRunsRoundsAndStops();

private:
    void Registered();
    QStringList PresenterState(TfmPresenter& page);
    // Lives as long as the test object, so the settings path set at start stays valid for every
    // case.
    QTemporaryDir FConfig;
    TFakeDriver<FakeLedgra> F{kFakeClass};
};

void TestPeriphE2E::initTestCase() {
    // Set before registration, so INI user-scope settings written during the run land in the
    // temporary directory.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, FConfig.path());
    F.RegisterWithVirtualRegister();
}

void TestPeriphE2E::init() {
    F.Init();
    F.UseVirtualRegister();
}

void TestPeriphE2E::cleanup() {
    // Fails the case if anything was left in F.Shown, with the entries joined as the message.
    QVERIFY2(F.Shown.isEmpty(), qPrintable(F.Shown.join('\n')));
    F.Cleanup();
}

// Registers the register, then begins and opens a shift, each call required to return 0.
void TestPeriphE2E::Registered() {
    TDriver& d = Driver();
    QCOMPARE(RegisterTheRegister(), 0);
    QCOMPARE(d.FNBeginOpenSession(), 0);
    QCOMPARE(d.OpenSession(), 0);
}

void TestPeriphE2E::scanListsExactlyTheCodesAnswered55() {
    TfmCommand page;
    Click(page, "btnUnsupported");
    QStringList lines = MemoLines(page);
    // The first memo line is the heading; the rest are compared with the register's own answers.
    QCOMPARE(lines.takeFirst(), QStringLiteral("Неподдерживаемые команды"));
    // Exactly the codes the register answers so, asked one by one; the
    // skipped code is never asked.
    namespace R = Ledgra::RawCommand;
    // Sends each code from 00 to ff except kScanSkipped straight to the register and keeps those
    // answered NotSupported. They are formatted as two lower-case hex digits, as the page writes
    // them.
    QStringList expected;
    for (int code = 0; code < 256; ++code) {
        const QString hex = QStringLiteral("%1").arg(code, 2, 16, QLatin1Char('0'));
        if (code != R::kScanSkipped && Raw(hex) == int(RC::NotSupported))
            expected << hex;
    }
    QCOMPARE(lines, expected);
    // The register's own commands are not in it; a code with no command is.
    for (int code :
         {R::ShortStatus, R::Status, R::Beep, R::ReadCashReg, R::ReadOperationReg, R::Extended})
        QVERIFY(!lines.contains(QStringLiteral("%1").arg(code, 2, 16, QLatin1Char('0'))));
    // 00 and fc are codes the register has no command for, so they must be listed.
    QVERIFY(lines.contains(QStringLiteral("00")));
    QVERIFY(lines.contains(QStringLiteral("fc")));
}

void TestPeriphE2E::rawCommands_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("answer");
    // Commands are spaced hex. A successful answer starts with the command code and result byte
    // 00; a refused row expects no answer, since the field then keeps the request.
    QTest::newRow("beep") << "13 01 00 00 00" << 0 << "13 00 01";
    QTest::newRow("beep, administrator") << "13 1E 00 00 00" << 0 << "13 00 1E";
    QTest::newRow("wrong password") << "13 1F 00 00 00" << int(RC::WrongPassword) << "";
    QTest::newRow("too short") << "13 01 00" << int(RC::BadLength) << "";
    QTest::newRow("too long") << "13 01 00 00 00 00" << int(RC::BadLength) << "";
    QTest::newRow("short status") << "10 01 00 00 00" << 0 << "10 00 01 92 02 04 00";
    // Operation register 144 is sent as 0x90, the last byte of the request.
    QTest::newRow("operation register 144") << "1B 01 00 00 00 90" << 0 << "1B 00 01 00 00";
}

void TestPeriphE2E::rawCommands() {
    QFETCH(QString, command);
    QFETCH(int, result);
    QFETCH(QString, answer);
    TfmCommand page;
    SetText(page, "edtCommand", command);
    Click(page, "btnSend");
    // The page's outcome is read from the driver's result code after the click.
    QCOMPARE(Driver().ResultCode(), result);
    // A refusal leaves the request in the field.
    QCOMPARE(Find<QLineEdit>(page, "edtAnswer")->text(), result == 0 ? answer : command);
}

QStringList TestPeriphE2E::PresenterState(TfmPresenter& page) {
    // Asks the page for status and returns its memo lines, which state whether paper is at the
    // presenter's input and at its output.
    Click(page, "btnGetStatus");
    return MemoLines(page);
}

void TestPeriphE2E::presenterMovesTheReceipt() {
    TfmPresenter page;
    const QStringList empty{"Бумага на входе в накопитель [нет]",
                            "Бумага на выходе из накопителя [нет]"};
    const QStringList in{"Бумага на входе в накопитель [да]",
                         "Бумага на выходе из накопителя [нет]"};
    const QStringList out{"Бумага на входе в накопитель [нет]",
                          "Бумага на выходе из накопителя [да]"};
    QCOMPARE(PresenterState(page), empty);
    Click(page, "btnOutputReceipt");
    QCOMPARE(Driver().ResultCode(), int(RC::NoData)); // nothing to issue
    // A printed and cut receipt appears at the input.
    PrintAndCut();
    QCOMPARE(PresenterState(page), in);
    Click(page, "btnOutputHeldReceipt");
    QCOMPARE(Driver().ResultCode(), 0);
    QCOMPARE(PresenterState(page), out);
    // Hold pulls the presented receipt back to the input.
    Click(page, "btnHoldReceipt");
    QCOMPARE(PresenterState(page), in);
    // A closed shutter lets no receipt out, and pulls a presented one back.
    Click(page, "btnOutputHeldReceipt");
    Click(page, "btnCloseScreen");
    QCOMPARE(PresenterState(page), in);
    Click(page, "btnOutputReceipt");
    QCOMPARE(Driver().ResultCode(), int(RC::WrongAction));
    QCOMPARE(PresenterState(page), in);
    // With the shutter open again, the held receipt is issued and both sensors read empty.
    Click(page, "btnOpenScreen");
    Click(page, "btnOutputReceipt");
    QCOMPARE(Driver().ResultCode(), 0);
    QCOMPARE(PresenterState(page), empty);
    // A new receipt pushes out the one presented before.
    PrintAndCut();
    Click(page, "btnOutputHeldReceipt");
    PrintAndCut();
    QCOMPARE(PresenterState(page), in);
}

void TestPeriphE2E::ibmStatusFromTheRegister() {
    Registered();
    TDriver& d = Driver();
    // A cut followed by two printed lines leaves a count of 2, which appears below as status byte
    // 6.
    d.SetCutType(true);
    QCOMPARE(d.CutCheck(), 0);
    for (const char* line : {"1", "2"}) {
        d.SetStringForPrinting(QString::fromLatin1(line));
        QCOMPARE(d.PrintString(), 0);
    }
    TfmIBMPrinter page;
    Click(page, "btnLongStatus");
    QCOMPARE(d.ResultCode(), 0);
    const QStringList lines = MemoLines(page);
    // Serialized, fiscalized, activated, shift open.
    QVERIFY2(lines.contains("Флаги: 15"), qPrintable(lines.join('\n')));
    QVERIFY(lines.contains("0          Последняя закрытая смена"));
    QVERIFY(lines.contains("Байт состояния 1: 7 = 0x7h"));
    QVERIFY(lines.contains("Байт состояния 2: 72 = 0x48h"));
    QVERIFY(lines.contains("Байт состояния 6: 2 = 0x2h")); // lines since the last cut
    QVERIFY(lines.contains("30         Номер оператора"));
    Click(page, "btnShortStatus");
    // The short status puts the operator number first.
    QCOMPARE(MemoLines(page).mid(0, 1), QStringList{"Номер оператора: 30"});
    QVERIFY(MemoLines(page).contains("[x] Буфер печати пуст"));
}

void TestPeriphE2E::ping() {
    // Listens on the local host at a port the system picks, so the URL below is reachable.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    TfmCommand page;
    SetText(page, "edtURL", QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort()));
    Click(page, "btnPing");
    QCOMPARE(Find<QLineEdit>(page, "edtPingResult")->text(),
             QString::number(Ledgra::PingResult::Reached));
    // .invalid is a reserved top-level domain, so the lookup fails and the time field reads 0.
    SetText(page, "edtURL", QStringLiteral("no-such-host.invalid"));
    Click(page, "btnPing");
    QCOMPARE(Find<QLineEdit>(page, "edtPingResult")->text(),
             QString::number(Ledgra::PingResult::HostNotFound));
    QCOMPARE(Find<QLineEdit>(page, "edtPingTime")->text(), QStringLiteral("0"));
}

void TestPeriphE2E::enduranceRunsRoundsAndStops() {
    // Starts from an open shift. A run of two rounds with stop on error must then end with 2 done,
    // no errors and an empty message.
    Registered();
    TfmTest page;
    SetText(page, "edtRepCount", QStringLiteral("2"));
    Find<QCheckBox>(page, "chbStopOnError")->setChecked(true);
    Click(page, "btnStart");
    QTRY_VERIFY_WITH_TIMEOUT(!page.Running(), kWaitMs);
    QCOMPARE(Find<QLabel>(page, "lblDoneValue")->text(), QStringLiteral("2"));
    QCOMPARE(Find<QLabel>(page, "lblErrorsValue")->text(), QStringLiteral("0"));
    QCOMPARE(Find<QLabel>(page, "lblError")->text(), QString());
    // The run ended with its last receipt cancelled: the register is free.
    TDriver& d = Driver();
    QCOMPARE(d.GetECRStatus(), 0);
    QVERIFY(d.ECRMode() != 8);

    // Without an end: it runs until "Прервать".
    SetText(page, "edtRepCount", QStringLiteral("0"));
    // The same page starts again after its first run ended, this time with no end.
    Click(page, "btnStart");
    QTRY_VERIFY_WITH_TIMEOUT(Find<QLabel>(page, "lblDoneValue")->text().toInt() >= 3, kWaitMs);
    Click(page, "btnStop");
    QTRY_VERIFY_WITH_TIMEOUT(!page.Running(), kWaitMs);
    QVERIFY(Find<QPushButton>(page, "btnStart")->isEnabled());
}

// Creates the application object and runs each private slot as a test function.
QTEST_MAIN(TestPeriphE2E)
#include "tst_periph_e2e.moc"
