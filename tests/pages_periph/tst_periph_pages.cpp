// The pages "Презентер", "Принтер IBM", "Команда" and "CashCore" against the
// scripted driver: what each button sets and calls, the lines each writes,
// and what a refused call leaves.

#include "driver/ResultCodes.h"
#include "pages/periph/fmuCashCore.h"
#include "pages/periph/fmuCommand.h"
#include "pages/periph/fmuIBMPrinter.h"
#include "pages/periph/fmuPresenter.h"
#include "tests/support/PageTestSupport.h"

#include <QSpinBox>

namespace {

// Checks the presenter, IBM printer, command and CashCore pages against a scripted driver. Each
// case compares the fake's log of property writes and calls, and the memo or field text left
// behind, with what the button should produce. TScanFake answers ExchangeBytes from its Codes
// table, keyed by the command byte, so scan tests script single codes; SentCodes recovers the
// order in which codes were sent from the log. The IBM cases build their expected lines with the
// IBMStatusLines helpers, which ibmByteAndBitLines checks on their own first.
const char kFakeClass[] = "{TEST-FAKE-PERIPH}";

// The register of the scan: answers ExchangeBytes by the command's code,
// from a table; every other code succeeds.
class TScanFake : public FakeLedgra {
public:
    // Result for each command code; a code missing from the table answers 0.
    std::map<int, int> Codes;
    int Invoke(MethodId id) override {
        if (id == MethodId::ExchangeBytes) {
            // Reads the code from the transfer bytes as hex and scripts this exchange's answer
            // before the base class runs it. The answer is set anew on every exchange, so one
            // code's answer never carries over to the next.
            const int code = Get(PropertyId::TransferBytes).toString().toInt(nullptr, 16);
            const auto it = Codes.find(code);
            Answer(id, it == Codes.end() ? 0 : it->second);
        }
        return FakeLedgra::Invoke(id);
    }
};

// The codes the scan sent, in order.
QList<int> SentCodes(const QStringList& log) {
    // Keeps the "Set TransferBytes=" entries in order; 18 is that prefix's length, and what
    // follows it is read as hex.
    QList<int> codes;
    for (const QString& e : log)
        if (e.startsWith(QLatin1String("Set TransferBytes=")))
            codes << e.mid(18).toInt(nullptr, 16);
    return codes;
}

} // namespace

class TestPeriphPages : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void presenterButtons_data();
    void presenterButtons();
    void presenterStatus();
    void ibmByteAndBitLines();
    void ibmLongStatus();
    void ibmShortStatus();
    void ibmRefusedStatusLeavesMemoEmpty();
    void commandSendShowsTransferBytesAlsoOnFailure();
    void scanListsOnlyCodesAnswered55();
    void scanStopsOnNegativeResult();
    void ping();
    void cashCoreDescription();

private:
    TFakeDriver<TScanFake> F{kFakeClass};
};

void TestPeriphPages::initTestCase() {
    F.Register();
}

void TestPeriphPages::init() {
    F.Init();
}

void TestPeriphPages::cleanup() {
    F.Cleanup();
}

void TestPeriphPages::presenterButtons_data() {
    // The three output buttons share OutputReceipt and differ only in the ReceiptOutputType set
    // before it: 0, 1 or 2. The shutter buttons make a single call each.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("log");
    QTest::newRow("issue") << "btnOutputReceipt"
                           << QStringList{"Set ReceiptOutputType=0", "Call OutputReceipt"};
    QTest::newRow("hold") << "btnHoldReceipt"
                          << QStringList{"Set ReceiptOutputType=1", "Call OutputReceipt"};
    QTest::newRow("issue held") << "btnOutputHeldReceipt"
                                << QStringList{"Set ReceiptOutputType=2", "Call OutputReceipt"};
    QTest::newRow("open shutter") << "btnOpenScreen" << QStringList{"Call OpenScreen"};
    QTest::newRow("close shutter") << "btnCloseScreen" << QStringList{"Call CloseScreen"};
}

void TestPeriphPages::presenterButtons() {
    QFETCH(QString, button);
    QFETCH(QStringList, log);
    TfmPresenter page;
    TNotifierLog notices;
    // toLatin1 turns the row's button name into the char pointer Click takes; the temporary lasts
    // until the end of the full expression.
    Click(page, button.toLatin1().constData());
    QCOMPARE(F.Fake->Log(), log);
    // Through the page protocol: the panel hears the start and the end.
    QCOMPARE(notices.Changes, (QList<bool>{false, true}));
}

void TestPeriphPages::presenterStatus() {
    TfmPresenter page;
    // Scripts GetECRStatus to succeed and set the two presenter sensor properties the page turns
    // into its lines.
    F.Fake->Answer(MethodId::GetECRStatus, 0,
                   {{PropertyId::PresenterIn, true}, {PropertyId::PresenterOut, false}});
    Click(page, "btnGetStatus");
    QCOMPARE(MemoLines(page), (QStringList{"Бумага на входе в накопитель [да]",
                                           "Бумага на выходе из накопителя [нет]"}));
    // A refused status clears the memo and adds nothing.
    F.Fake->Answer(MethodId::GetECRStatus, int(RC::NoLink));
    Click(page, "btnGetStatus");
    QCOMPARE(MemoLines(page), QStringList());
}

void TestPeriphPages::ibmByteAndBitLines() {
    using namespace IBMStatusLines;
    // A byte line shows the byte's index, its decimal value and its upper-case hex with a trailing
    // h: 165 is 0xA5.
    QCOMPARE(Byte(1, 165), QStringLiteral("Байт состояния 1: 165 = 0xA5h"));
    const QStringList bits = BitsBlock({165, 0, 0, 0, 0, 7, 0, 0});
    // Byte 1's bit lines follow its byte line; bits 0, 2, 5 and 7 are marked.
    const int at = int(bits.indexOf(Byte(1, 165)));
    QCOMPARE(bits.mid(at + 1, 8),
             (QStringList{"1.0 [x] Command complete", "1.1 [ ] Cash receipt right home position",
                          "1.2 [x] Left home position", "1.3 [ ] Document right home position",
                          "1.4 [ ] Reserved. Always 0", "1.5 [x] Ribbon cover open",
                          "1.6 [ ] Cash receipt print error", "1.7 [x] Command reject"}));
    // Byte 4 has no bit lines, byte 6 a note instead; the block ends with a separator.
    const int four = int(bits.indexOf(Byte(4, 0)));
    QCOMPARE(bits[four + 1], Separator());
    QCOMPARE(bits[bits.indexOf(Byte(6, 7)) + 1],
             QStringLiteral("    Contains the current line count"));
    QCOMPARE(bits.last(), QString(37, QLatin1Char('-')));
    // The line for bit 0 of byte 8 occurs once, so the block lists each bit a single time.
    QCOMPARE(bits.count(QStringLiteral("8.0 [ ] Fiscal offline mode")), 1);
    // Value left-aligns the value in ten columns and adds a space before the label: "12" plus
    // eight spaces plus one. This is the same layout the cash line below builds with arg and width
    // -10.
    QCOMPARE(Value(QStringLiteral("12"), QStringLiteral("Метка")),
             QStringLiteral("12         Метка"));
    QCOMPARE(Flag(true, QStringLiteral("F")), QStringLiteral("[x] F"));
}

void TestPeriphPages::ibmLongStatus() {
    TfmIBMPrinter page;
    F.Fake->Preset(PropertyId::PointPosition, true);
    // Scripts GetIBMStatus to succeed and fill in the session, date, cash and status fields.
    // IBMFlags 0x0A is binary 1010, so bits 1 and 3 are set.
    F.Fake->Answer(MethodId::GetIBMStatus, 0,
                   {{PropertyId::SessionNumber, 12},
                    {PropertyId::IBMLastReturnBuyReceiptNumber, 3},
                    {PropertyId::IBMSessionDay, 5},
                    {PropertyId::IBMSessionMonth, 3},
                    {PropertyId::IBMSessionYear, 24},
                    {PropertyId::IBMSessionHour, 9},
                    {PropertyId::IBMSessionMin, 7},
                    {PropertyId::IBMSessionSec, 0},
                    {PropertyId::Summ1, QVariant::fromValue(Currency::FromRaw(1234500))},
                    {PropertyId::IBMStatusByte1, 165},
                    {PropertyId::IBMFlags, 0x0A}});
    Click(page, "btnLongStatus");
    const QStringList lines = MemoLines(page);
    QVERIFY(lines.contains("12         Последняя закрытая смена"));
    QVERIFY(lines.contains("3          Количество чеков возврата покупок"));
    // Day, month and two-digit year come out zero-padded with dots, and the time with colons.
    QVERIFY(lines.contains("05.03.24   Дата начала открытой смены"));
    QVERIFY(lines.contains("09:07:00   Время начала открытой смены"));
    QVERIFY(lines.contains(QStringLiteral("%1 Наличные в кассе")
                               .arg(Driver().AmountToStr(Currency::FromRaw(1234500)), -10)));
    // The flags: the value, then one line a bit; then the bits block.
    const int flags = int(lines.indexOf("Флаги: 10"));
    QVERIFY(flags > 0);
    QCOMPARE(lines.mid(flags + 1, 5),
             (QStringList{"[ ] Сериализована", "[x] Фискализирована", "[ ] Активизирована",
                          "[x] Смена открыта", "[ ] 24 часа кончились"}));
    // The ten lines before the flags line are the bytes block for status byte 1 at 165 with the
    // rest zero. Everything after the five flag lines is the bits block for the same bytes.
    QCOMPARE(lines.mid(flags - 10, 10), IBMStatusLines::BytesBlock({165, 0, 0, 0, 0, 0, 0, 0}));
    QCOMPARE(lines.mid(flags + 6), IBMStatusLines::BitsBlock({165, 0, 0, 0, 0, 0, 0, 0}));
}

void TestPeriphPages::ibmShortStatus() {
    TfmIBMPrinter page;
    F.Fake->Answer(MethodId::GetShortIBMStatus, 0,
                   {{PropertyId::IBMStatusByte2, 0x48}, {PropertyId::IBMFlags, 1}});
    // The operator number is preset rather than returned by the call, yet it still heads the short
    // status.
    F.Fake->Preset(PropertyId::OperatorNumber, 30);
    Click(page, "btnShortStatus");
    // Status byte 2 is 0x48 and the others are zero; the short status shows a single flag line,
    // which flags 1 marks.
    const std::array<int, 8> bytes{0, 0x48, 0, 0, 0, 0, 0, 0};
    const QStringList expected =
        QStringList{"Номер оператора: 30"} + IBMStatusLines::BytesBlock(bytes) +
        QStringList{"Флаги: 1", "[x] Буфер печати пуст"} + IBMStatusLines::BitsBlock(bytes);
    QCOMPARE(MemoLines(page), expected);
    Click(page, "btnClear");
    QCOMPARE(MemoLines(page), QStringList());
}

void TestPeriphPages::ibmRefusedStatusLeavesMemoEmpty() {
    TfmIBMPrinter page;
    // Text placed in the memo beforehand shows that a refused status clears it instead of leaving
    // it.
    Find<QPlainTextEdit>(page, "Memo")->setPlainText(QStringLiteral("old"));
    F.Fake->Answer(MethodId::GetIBMStatus, int(RC::NotSupported));
    Click(page, "btnLongStatus");
    QCOMPARE(MemoLines(page), QStringList());
}

void TestPeriphPages::commandSendShowsTransferBytesAlsoOnFailure() {
    TfmCommand page;
    // The command field starts filled with a request of command code 0x13.
    QCOMPARE(Find<QLineEdit>(page, "edtCommand")->text(), QStringLiteral("13 01 00 00 00"));
    F.Fake->Codes[0x13] = int(RC::WrongPassword);
    Click(page, "btnSend");
    // A send writes binary conversion, then the request bytes, then exchanges, and nothing else.
    QCOMPARE(F.Fake->Log(),
             (QStringList{"Set BinaryConversion=1", "Set TransferBytes=13 01 00 00 00",
                          "Call ExchangeBytes"}));
    // The answer field shows the transfer bytes read back after the exchange, which here equal the
    // request.
    QCOMPARE(Find<QLineEdit>(page, "edtAnswer")->text(), QStringLiteral("13 01 00 00 00"));
}

void TestPeriphPages::scanListsOnlyCodesAnswered55() {
    TfmCommand page;
    // Only 55 counts as unsupported: BadLength at 0x30 is passed over, and the listed codes keep
    // the scan's ascending order.
    F.Fake->Codes = {{0x05, 55}, {0x0a, 55}, {0x30, int(RC::BadLength)}, {0xff, 55}};
    Click(page, "btnUnsupported");
    QCOMPARE(MemoLines(page), (QStringList{"Неподдерживаемые команды", "05", "0a", "ff"}));
    // Every code from 0 to 255 is sent in ascending order except 22, which the scan leaves out.
    QList<int> expected;
    for (int code = 0; code < 256; ++code)
        if (code != 22)
            expected << code;
    QCOMPARE(SentCodes(F.Fake->Log()), expected);
    // Each code alone, as two lower-case digits.
    QVERIFY(F.Fake->Log().contains("Set TransferBytes=0a"));
}

void TestPeriphPages::scanStopsOnNegativeResult() {
    TfmCommand page;
    // A negative result ends the scan at once: NoLink at 0x03 stops it before 0x04. The memo then
    // ends with the code as eight hex digits, ffffffff being -1 in 32 bits.
    F.Fake->Codes = {{0x02, 55}, {0x03, int(RC::NoLink)}, {0x04, 55}};
    Click(page, "btnUnsupported");
    QCOMPARE(MemoLines(page), (QStringList{"Неподдерживаемые команды", "02", "Error: ffffffff"}));
    QCOMPARE(SentCodes(F.Fake->Log()), (QList<int>{0, 1, 2, 3}));
}

void TestPeriphPages::ping() {
    TfmCommand page;
    Find<QLineEdit>(page, "edtURL")->setText(QStringLiteral("example.org"));
    // A successful ping copies PingResult and PingTime into the two fields.
    F.Fake->Answer(MethodId::Ping, 0, {{PropertyId::PingResult, 2}, {PropertyId::PingTime, 17}});
    Click(page, "btnPing");
    QCOMPARE(F.Fake->Log(), (QStringList{"Set URL=example.org", "Call Ping"}));
    QCOMPARE(Find<QLineEdit>(page, "edtPingResult")->text(), QStringLiteral("2"));
    QCOMPARE(Find<QLineEdit>(page, "edtPingTime")->text(), QStringLiteral("17"));
    // A refused ping ends the handler: the fields keep their text.
    F.Fake->Answer(MethodId::Ping, int(RC::NoLink), {{PropertyId::PingResult, 9}});
    Click(page, "btnPing");
    QCOMPARE(Find<QLineEdit>(page, "edtPingResult")->text(), QStringLiteral("2"));
}

void TestPeriphPages::cashCoreDescription() {
    TfmCashCore page;
    auto* spin = Find<QSpinBox>(page, "seErrorCode");
    // The spin box starts at 0 and accepts -5.
    QCOMPARE(spin->value(), 0);
    spin->setValue(-5);
    QCOMPARE(spin->value(), -5); // no bounds that matter
    F.Fake->Answer(MethodId::ReadErrorDescription, 0,
                   {{PropertyId::ErrorDescription, QStringLiteral("Текст")}});
    Click(page, "btnReadErrorDescription");
    // The code is written to ErrorCode before the call, negative value included.
    QCOMPARE(F.Fake->Log(), (QStringList{"Set ErrorCode=-5", "Call ReadErrorDescription"}));
    auto* description = Find<QLineEdit>(page, "edtErrorDescription");
    QCOMPARE(description->text(), QStringLiteral("Текст"));
    // A refused read leaves the description field as it was, even though the fake offers new text.
    F.Fake->Answer(MethodId::ReadErrorDescription, int(RC::BadParameters),
                   {{PropertyId::ErrorDescription, QStringLiteral("Другой")}});
    Click(page, "btnReadErrorDescription");
    QCOMPARE(description->text(), QStringLiteral("Текст"));
}

QTEST_MAIN(TestPeriphPages)
#include "tst_periph_pages.moc"
