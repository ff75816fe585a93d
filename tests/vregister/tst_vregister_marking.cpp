// The marking-code cycle of the virtual register through the driver: a code
// checked locally and online, accepted, sold and reported in a sale
// notification read block by block and confirmed; the simulated service's
// refusals; recognition of every kind; the storage's limits.

#include "driver/DeviceFacts.h"
#include "driver/ResultCodes.h"
#include "driver/TLedgra.h"
#include "ledgra/LedgraComponent.h"
#include "tests/support/CallByName.h"
#include "tests/support/TestDataDir.h"
#include "vregister/VRMarking.h"

#include <QtTest>

namespace {

// Password set on the driver before any other call; the bench sets it first, so registration and
// every later call run under it.
constexpr int kSysAdmin = 30;
// Taxpayer number and registration number given to FNBuildRegistrationReport when each bench
// registers its register.
const QString kInn = QStringLiteral("1234567894");
const QString kRnm = QStringLiteral("0000000001056534");
// The GTIN used by every marking code built here through VRMarking::MakeCode.
const QByteArray kGtin = "04601234567893";

// Maps each byte to one character, so codes that hold a 0x1D group separator or bytes above 0x7F
// pass through the driver's text properties and come back unchanged through toLatin1.
QString Latin(const QByteArray& b) {
    return QString::fromLatin1(b);
}

// A registered register with an open shift, called by method names.
struct Bench {
    TestDataDir dir;
    // Shared with drv: Call and Service reach the component directly while the property calls go
    // through drv, and both act on the one register state.
    std::shared_ptr<TLedgraComponent> comp = std::make_shared<TLedgraComponent>();
    // Must be declared after comp, because members are built in declaration order and drv is built
    // from comp.
    TLedgra drv{comp};

    // The order matters: password, serial number, registration, then an open shift. Any nonzero
    // result stops the whole test program through qFatal instead of failing just one test, because
    // no later check makes sense without this state.
    Bench() {
        drv.SetPassword(kSysAdmin);
        if (Call("SetSerialNumber", {"SerialNumber=12345"}) != 0 ||
            Call("FNBuildRegistrationReport", {"INN=" + kInn, "KKTRegistrationNumber=" + kRnm,
                                               "TaxType=1", "WorkMode=0"}) != 0 ||
            Call("OpenSession") != 0)
            qFatal("a registered register with an open shift");
    }
    // Returns only the command's result code and drops its text; serviceCommands calls
    // ServiceCommand itself when it needs the text.
    int Service(const QString& command) {
        QString text;
        return comp->ServiceCommand(command, &text);
    }
    // Each entry in sets is a "Name=value" string that CallByName applies before it calls the
    // method.
    int Call(const QString& method, const QStringList& sets = {}) {
        return CallByName(*comp, method, sets);
    }
    // FNCheckItemBarcode of a code sent as text, planned status 1.
    int CheckCode(const QByteArray& code) {
        // Clearing BarcodeHex makes the text code the one checked, and TLVDataHex is cleared too,
        // so nothing left by an earlier check on the same bench carries over.
        drv.SetBarcodeHex(QString());
        drv.SetBarCode(Latin(code));
        drv.SetItemStatus(Ledgra::ItemStatus::PieceSold);
        drv.SetMCCheckWithOSU(false);
        drv.SetTLVDataHex(QString());
        return drv.FNCheckItemBarcode();
    }
    // Sells one item at 120.50. It needs an open receipt, so the tests call OpenCheck first.
    int SellItem() {
        return Call("FNOperation",
                    {"CheckType=1", "Price=120.50", "Quantity=1", "Tax1=1", "Department=1",
                     "PaymentTypeSign=4", "PaymentItemSign=33", "StringForPrinting=Кроссовки"});
    }
    // Summ1=1000 is more than the 120.50 sold, so the close has enough payment.
    int Close() { return Call("FNCloseCheckEx", {"Summ1=1000", "TaxType=1"}); }
    // The whole notification the reading gives, block by block.
    QByteArray ReadNotification(int* number, int* blocks) {
        // Each FNReadNotificationBlock returns the next block. Its DataOffset must equal the bytes
        // gathered so far: if the first block holds n bytes, the second must report offset n, so
        // blocks come in order with no gap or overlap. The loop stops on FnNoData or when the
        // gathered size reaches NotificationSize, and number keeps the value from the last block.
        QByteArray data;
        *blocks = 0;
        for (;;) {
            const int rc = drv.FNReadNotificationBlock();
            if (rc == int(RC::FnNoData))
                break;
            if (rc != 0 || drv.DataOffset() != data.size())
                qFatal("block read");
            *number = drv.NotificationNumber();
            data += drv.DataBlock().toLatin1();
            ++*blocks;
            if (data.size() >= drv.NotificationSize())
                break;
        }
        return data;
    }
    // Gives -1 when the status call fails, so a failed call is never read as zero unconfirmed
    // notifications.
    int Unconfirmed() { return drv.FNGetKMServerExchangeStatus() == 0 ? drv.MessageCount() : -1; }
};

} // namespace

// Each slot builds its own Bench, so no register state passes from one test to the next.
class TestVRegisterMarking : public QObject {
    Q_OBJECT
private slots:
    // Runs once, before the first test slot.
    void initTestCase() { Ledgra::RegisterComponentClass(); }

    // Checked locally and online, accepted, sold; the notification read,
    // confirmed by its checksum, and gone from the queue.
    void saleCycle() {
        Bench b;
        // The tail length 88 is what makes MarkingType2 report Tail88 below.
        const QByteArray code = VRMarking::MakeCode(kGtin, "5hHY3FpS7lXWa", 88);
        QCOMPARE(b.CheckCode(code), 0);
        QCOMPARE(b.drv.MarkingType(), int(Ledgra::MarkingType::DataMatrix));
        QCOMPARE(b.drv.CheckItemLocalResult(), 3);
        QCOMPARE(b.drv.CheckItemLocalError(), 0);
        QCOMPARE(b.drv.MarkingType2(), int(Ledgra::MarkingType2::Tail88));
        QCOMPARE(b.drv.KMServerErrorCode(), 0);
        QCOMPARE(b.drv.KMServerCheckingStatus(), 15);
        // The requisites the check returned, as hex, written as two parts joined together; the
        // refusal rows of serviceAnswers show other values here.
        QCOMPARE(b.drv.TLVDataHex(), QStringLiteral("3908010000") + QStringLiteral("3D08010001"));
        QCOMPARE(b.drv.FNGetMarkingCodeWorkStatus(), 0);
        QCOMPARE(b.drv.MCCheckStatus(), int(Ledgra::MarkingCheckStatus::AnswerReceived));

        // Accepting moves the check result into the saved results: one saved result, and the check
        // status goes back to Idle.
        QCOMPARE(b.drv.FNAcceptMakringCode(), 0);
        QCOMPARE(b.drv.KMServerCheckingStatus(), 15);
        QCOMPARE(b.drv.FNGetMarkingCodeWorkStatus(), 0);
        QCOMPARE(b.drv.MCCheckResultSavedCount(), 1);
        QCOMPARE(b.drv.MCCheckStatus(), int(Ledgra::MarkingCheckStatus::Idle));

        QCOMPARE(b.Call("OpenCheck", {"CheckType=0"}), 0);
        // The sale uses the saved result: the saved count drops to 0 and the realization count
        // rises to 1.
        QCOMPARE(b.SellItem(), 0);
        QCOMPARE(b.drv.FNGetMarkingCodeWorkStatus(), 0);
        QCOMPARE(b.drv.MCCheckResultSavedCount(), 0);
        QCOMPARE(b.drv.MCRealizationCount(), 1);
        QCOMPARE(b.drv.MCNotificationStatus(), 1);
        // Closing the receipt turns the realization into one notification waiting for the
        // exchange.
        QCOMPARE(b.Close(), 0);
        QCOMPARE(b.drv.FNGetMarkingCodeWorkStatus(), 0);
        QCOMPARE(b.drv.MCRealizationCount(), 0);
        QCOMPARE(b.drv.MessageCount(), 1);
        // The receipt's document carries the sold item's code.
        const int receipt = b.drv.DocumentNumber();
        // Asks for the receipt's document text with tag numbers shown, so the search below looks
        // for tag 2000 written in parentheses.
        b.drv.SetRequestDocumentType(0);
        b.drv.SetShowTagNumber(true);
        b.drv.SetDocumentNumber(receipt);
        QCOMPARE(b.drv.FNGetDocumentAsString(), 0);
        QVERIFY2(b.drv.StringForPrinting().contains(QStringLiteral("(2000)")),
                 qPrintable(b.drv.StringForPrinting()));

        QCOMPARE(b.drv.FNGetKMServerExchangeStatus(), 0);
        QCOMPARE(b.drv.MessageNumber(), 1);
        QVERIFY(b.drv.Date().isValid());
        // Reading starts here. NotificationSize is read after this call and limits
        // ReadNotification's loop.
        QCOMPARE(b.drv.FNBeginReadNotifications(), 0);
        QCOMPARE(b.drv.NotificationCount(), 1);
        QCOMPARE(b.drv.NotificationNumber(), 1);
        const int size = b.drv.NotificationSize();
        int number = 0, blocks = 0;
        const QByteArray data = b.ReadNotification(&number, &blocks);
        QCOMPARE(data.size(), size);
        // More than one block shows the notification really is delivered in parts.
        QVERIFY(blocks > 1);
        QCOMPARE(number, 1);
        QVERIFY(data.contains(code)); // the sold code, as it was checked
        QCOMPARE(b.drv.FNGetKMServerExchangeStatus(), 0);
        // Reading alone does not confirm: the notification stays queued until
        // FNConfirmNotificationRead.
        QCOMPARE(b.drv.MessageState(), int(Ledgra::NotificationState::AwaitingReceipt));
        // Past the last notification: no data.
        QCOMPARE(b.drv.FNReadNotificationBlock(), int(RC::FnNoData));

        const int crc = VRMarking::NotificationChecksum(data);
        b.drv.SetNotificationNumber(1);
        // XOR with 1 flips the lowest bit, so this checksum always differs from the right one; it
        // is refused and the queue still holds 1.
        b.drv.SetCheckSum(crc ^ 1);
        QCOMPARE(b.drv.FNConfirmNotificationRead(), int(RC::FnBadParameters));
        QCOMPARE(b.Unconfirmed(), 1);
        b.drv.SetCheckSum(crc);
        QCOMPARE(b.drv.FNConfirmNotificationRead(), 0);
        QCOMPARE(b.Unconfirmed(), 0);
        QCOMPARE(b.drv.MessageState(), int(Ledgra::NotificationState::NoExchange));
        // With the queue empty, a second confirmation finds nothing to confirm.
        QCOMPARE(b.drv.FNConfirmNotificationRead(), int(RC::FnNoData));
    }

    // A code the service refuses is declined; the receipt closes without it
    // and leaves no notification.
    void refusedCodeDeclined() {
        Bench b;
        // In the "sold" mode the simulated service refuses the code.
        QCOMPARE(b.Service("km-service sold"), 0);
        QCOMPARE(b.CheckCode(VRMarking::MakeCode(kGtin, "ABC", 44)), 0);
        QCOMPARE(b.drv.KMServerErrorCode(), 0);
        // The error code stays 0 while StatusCorrect is clear, so the refusal comes in the
        // service's answer rather than as a failed exchange.
        QCOMPARE(b.drv.KMServerCheckingStatus() & Ledgra::MarkingServer::StatusCorrect, 0);
        QCOMPARE(b.drv.FNDeclineMarkingCode(), 0);
        QCOMPARE(b.drv.FNAcceptMakringCode(), int(RC::MarkingSequence)); // nothing left to accept
        QCOMPARE(b.Call("OpenCheck", {"CheckType=0"}), 0);
        QCOMPARE(b.SellItem(), 0);
        QCOMPARE(b.Close(), 0);
        // The receipt closes without the declined code, so no notification is queued.
        QCOMPARE(b.Unconfirmed(), 0);
    }

    // What the simulated service answers, by its mode and the code's tail.
    void serviceAnswers_data() {
        // One row per service mode: goodTail chooses whether the code's last character is altered;
        // the rest are the local result, server error, checking status and requisites hex expected
        // after the check.
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("goodTail");
        QTest::addColumn<int>("local");
        QTest::addColumn<int>("server");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("requisites");
        QTest::newRow("ok") << "ok" << true << 3 << 0 << 15 << "39080100003D08010001";
        QTest::newRow("ok, bad crypto-tail")
            << "ok" << false << 1 << 0 << 5 << "39080100003D08010002";
        QTest::newRow("not checked") << "not-checked" << true << 3 << 0 << 0 << "3908010000";
        QTest::newRow("code not found") << "not-found" << true << 3 << 0 << 7 << "3908010002";
        QTest::newRow("sold already") << "sold" << true << 3 << 0 << 7 << "39080100003D08010002";
        // Here the server error is 255 and no requisites come back; the answer-error row likewise
        // has none.
        QTest::newRow("timeout") << "timeout" << true << 3 << 255 << 3 << "";
        QTest::newRow("answer error, wrong CRC") << "reason 5" << true << 3 << 32 << 5 << "";
    }
    void serviceAnswers() {
        QFETCH(QString, mode);
        QFETCH(bool, goodTail);
        QFETCH(int, local);
        QFETCH(int, server);
        QFETCH(int, status);
        QFETCH(QString, requisites);
        Bench b;
        QCOMPARE(b.Service("km-service " + mode), 0);
        QByteArray code = VRMarking::MakeCode(kGtin, "5hHY3FpS7lXWa", 44);
        if (!goodTail)
            code[code.size() - 1] = code.endsWith('A') ? 'B' : 'A';
        QCOMPARE(b.CheckCode(code), 0);
        QCOMPARE(b.drv.CheckItemLocalResult(), local);
        QCOMPARE(b.drv.MarkingType2(), int(Ledgra::MarkingType2::Tail44));
        QCOMPARE(b.drv.KMServerErrorCode(), server);
        QCOMPARE(b.drv.KMServerCheckingStatus(), status);
        QCOMPARE(b.drv.TLVDataHex(), requisites);
        // Acceptance succeeds in every mode, even a refusal or a timeout, and it does not change
        // the checking status.
        QCOMPARE(b.drv.FNAcceptMakringCode(), 0);
        QCOMPARE(b.drv.KMServerCheckingStatus(), status);
    }

    // Recognition by FNSendItemBarcode: the kinds of the parser, the storage's
    // verdict, and bad codes refused.
    void recognise_data() {
        // A code is given either as text or as hex, with the other left empty; osu goes to
        // SetMCOSUSign. Rows whose expected result is nonzero stop after the result and the status
        // checks.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hex");
        QTest::addColumn<bool>("osu");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("typeEx");
        QTest::addColumn<int>("type2");
        QTest::addColumn<int>("localError");
        QTest::newRow("EAN-13") << "4600439931256"
                                << "" << false << 0 << 17677 << 255 << 255 << 1;
        QTest::newRow("EAN-13, ОСУ") << "4600439931256"
                                     << "" << true << 0 << 20237 << 255 << 255 << 1;
        QTest::newRow("ITF-14, ОСУ") << "14600439931253"
                                     << "" << true << 0 << 20238 << 255 << 255 << 1;
        QTest::newRow("fur product") << "RU-123456-ABC1234567"
                                     << "" << false << 0 << 21062 << 255 << 255 << 1;
        QTest::newRow("tobacco pack, short code") << "04606203084623sQ8rc<7ABc1rUGk"
                                                  << "" << false << 0 << 17485 << 2 << 1 << 1;
        QTest::newRow("tobacco block, 93") << "0104606203084623215JgXJ5.\x1d"
                                              "8005112000\x1d"
                                              "930001"
                                           << "" << false << 0 << 17485 << 2 << 5 << 1;
        QTest::newRow("dairy, 93") << "0104607032171246215Yxh3F\x1d"
                                      "93dGVz"
                                   << "" << false << 0 << 17485 << 1 << 5 << 1;
        QTest::newRow("shoes, 44-character tail")
            << Latin(VRMarking::MakeCode(kGtin, "5hHY3FpS7lXWa", 44)) << "" << false << 0 << 17485
            << 3 << 4 << 0;
        // toHex(' ') writes the bytes as space-separated hex pairs, the form BarcodeHex accepts.
        QTest::newRow("as hex") << "" << Latin(VRMarking::MakeCode(kGtin, "X", 88).toHex(' '))
                                << false << 0 << 17485 << 0 << 2 << 0;
        QTest::newRow("91 without 92") << "0104601234567893215hHY3F\x1d"
                                          "91EE06"
                                       << "" << false << 0 << 17485 << 255 << 0 << 3;
        QTest::newRow("unknown AI") << "0104601234567893991234"
                                    << "" << false << 0 << 0 << 255 << 0 << 3;
        QTest::newRow("empty") << ""
                               << "" << false << int(RC::BadParameters) << 0 << 0 << 0 << 0;
        // 3000 characters is too long to accept, so the driver refuses it before recognition.
        QTest::newRow("thousands of characters") << QString(3000, QLatin1Char('1')) << "" << false
                                                 << int(RC::BadParameters) << 0 << 0 << 0 << 0;
        // "6G" is not a hex pair, and "010" below has an odd number of digits; both are refused
        // with BadParameters.
        QTest::newRow("bad hex digits")
            << ""
            << "01 04 6G" << false << int(RC::BadParameters) << 0 << 0 << 0 << 0;
        QTest::newRow("odd hex digits")
            << ""
            << "010" << false << int(RC::BadParameters) << 0 << 0 << 0 << 0;
    }
    void recognise() {
        QFETCH(QString, text);
        QFETCH(QString, hex);
        QFETCH(bool, osu);
        QFETCH(int, code);
        QFETCH(int, type);
        QFETCH(int, typeEx);
        QFETCH(int, type2);
        QFETCH(int, localError);
        Bench b;
        b.drv.SetBarCode(text);
        b.drv.SetBarcodeHex(hex);
        b.drv.SetMCOSUSign(osu);
        QCOMPARE(b.drv.FNSendItemBarcode(), code);
        // A refused code must leave the check state Idle, with nothing half sent.
        if (code != 0) {
            QCOMPARE(b.drv.FNGetMarkingCodeWorkStatus(), 0);
            QCOMPARE(b.drv.MCCheckStatus(), int(Ledgra::MarkingCheckStatus::Idle));
            return;
        }
        QCOMPARE(b.drv.MarkingType(), type);
        QCOMPARE(b.drv.MarkingTypeEx(), typeEx);
        QCOMPARE(b.drv.MarkingType2(), type2);
        QCOMPARE(b.drv.CheckItemLocalError(), localError);
        // FNSendItemBarcode only sends the code, so no server answer exists and the error stays
        // -1.
        QCOMPARE(b.drv.KMServerErrorCode(), -1); // no online check
        QCOMPARE(b.drv.FNGetMarkingCodeWorkStatus(), 0);
        QCOMPARE(b.drv.MCCheckStatus(), int(Ledgra::MarkingCheckStatus::CodeSent));
    }

    // The storage keeps so many codes for one receipt; the rest are refused
    // until the results are cleared.
    void codesPerReceipt() {
        Bench b;
        const QByteArray code = VRMarking::MakeCode(kGtin, "A", 44);
        // The check succeeds each time. Only acceptance counts against the per-receipt limit, so
        // it is the first acceptance past the limit that fails.
        for (int i = 0; i < Ledgra::kMarkingCodesPerReceipt; ++i) {
            QCOMPARE(b.CheckCode(code), 0);
            QCOMPARE(b.drv.FNAcceptMakringCode(), 0);
        }
        QCOMPARE(b.CheckCode(code), 0);
        QCOMPARE(b.drv.FNAcceptMakringCode(), int(RC::MarkingTableFull));
        // Clearing the buffer brings the saved count back to 0, after which a code is accepted
        // again.
        QCOMPARE(b.drv.FNMarkingClearBuffer(), 0);
        QCOMPARE(b.drv.FNGetMarkingCodeWorkStatus(), 0);
        QCOMPARE(b.drv.MCCheckResultSavedCount(), 0);
        QCOMPARE(b.CheckCode(code), 0);
        QCOMPARE(b.drv.FNAcceptMakringCode(), 0);
    }

    // A full notification area blocks the checks until a notification is
    // confirmed.
    void storageFillsUp() {
        Bench b;
        // At this capacity a single sold code fills the notification area: fill reaches 100, free
        // resource 0, and the status is Blocked.
        QCOMPARE(b.Service("km-capacity 100"), 0);
        const QByteArray code = VRMarking::MakeCode(kGtin, "A", 88);
        QCOMPARE(b.CheckCode(code), 0);
        QCOMPARE(b.drv.FNAcceptMakringCode(), 0);
        QCOMPARE(b.Call("OpenCheck", {"CheckType=0"}), 0);
        QCOMPARE(b.SellItem(), 0);
        QCOMPARE(b.Close(), 0);
        QCOMPARE(b.drv.FNGetMarkingCodeWorkStatus(), 0);
        QCOMPARE(b.drv.MCCheckStatus(), int(Ledgra::MarkingCheckStatus::Blocked));
        QCOMPARE(b.drv.MCStorageSize(), 3);
        // Bit 0 of MCCommandFlags must be clear while the area is full.
        QCOMPARE(b.drv.MCCommandFlags() & 1, 0);
        QCOMPARE(b.drv.FNGetFreeMemoryResource(), 0);
        QCOMPARE(b.drv.FNMarkingFillPercentage(), 100);
        // While blocked, even the check itself is refused, not only acceptance.
        QCOMPARE(b.CheckCode(code), int(RC::MarkingBlocked));

        QCOMPARE(b.drv.FNBeginReadNotifications(), 0);
        int number = 0, blocks = 0;
        const QByteArray data = b.ReadNotification(&number, &blocks);
        // Confirms the notification using the number the read reported, and frees the area so
        // checking works again.
        b.drv.SetNotificationNumber(number);
        b.drv.SetCheckSum(VRMarking::NotificationChecksum(data));
        QCOMPARE(b.drv.FNConfirmNotificationRead(), 0);
        QCOMPARE(b.CheckCode(code), 0);
    }

    // A cancelled receipt takes its codes with it: no notification.
    void cancelledReceipt() {
        Bench b;
        QCOMPARE(b.CheckCode(VRMarking::MakeCode(kGtin, "A", 44)), 0);
        QCOMPARE(b.drv.FNAcceptMakringCode(), 0);
        QCOMPARE(b.Call("OpenCheck", {"CheckType=0"}), 0);
        QCOMPARE(b.SellItem(), 0);
        // Cancelling after the sale drops the realization, so the close step never happens and
        // MessageCount stays 0.
        QCOMPARE(b.Call("CancelCheck"), 0);
        QCOMPARE(b.drv.FNGetMarkingCodeWorkStatus(), 0);
        QCOMPARE(b.drv.MCRealizationCount(), 0);
        QCOMPARE(b.drv.MessageCount(), 0);
    }

    // The checksum skips the bytes that hold it; a notification too short to
    // hold one has checksum 0.
    void checksum() {
        // Three bytes are too few to hold a checksum, so the result is 0.
        QCOMPARE(VRMarking::NotificationChecksum(QByteArray("\x01\x02\x03")), quint16(0));
        // The length is given so all six bytes count. Zeroing bytes 2 and 3 (0xAA, 0xBB) leaves
        // the checksum unchanged, which shows those two are the skipped ones, while changing the
        // last byte from 0x06 to 0x07 changes it.
        const QByteArray data("\x01\x02\xAA\xBB\x05\x06", 6);
        QByteArray other = data;
        other[2] = 0;
        other[3] = 0;
        QCOMPARE(VRMarking::NotificationChecksum(data), VRMarking::NotificationChecksum(other));
        QVERIFY(VRMarking::NotificationChecksum(data) !=
                VRMarking::NotificationChecksum(QByteArray("\x01\x02\xAA\xBB\x05\x07", 6)));
    }

    // The service commands refuse what they do not know; km-code gives a code
    // the storage accepts, in the page's notation.
    void serviceCommands() {
        Bench b;
        QString text;
        // Unknown modes, a non-numeric reason, a negative capacity and a km-code with a
        // three-digit GTIN and no tail length are all refused with a nonzero code.
        QVERIFY(b.comp->ServiceCommand("km-service maybe", &text) != 0);
        QVERIFY(b.comp->ServiceCommand("km-service reason x", &text) != 0);
        QVERIFY(b.comp->ServiceCommand("km-capacity -1", &text) != 0);
        QVERIFY(b.comp->ServiceCommand("km-code 123 A", &text) != 0);
        QCOMPARE(b.comp->ServiceCommand("km-code 04601234567893 A 88", &text), 0);
        // The output writes the group separator as "<0x1D>". It is turned back into the real byte
        // before the check, and the code then passes the local check with result 3, as in
        // saleCycle.
        QVERIFY(text.contains("<0x1D>91EE06<0x1D>92"));
        QCOMPARE(b.CheckCode(text.replace("<0x1D>", "\x1d").toLatin1()), 0);
        QCOMPARE(b.drv.CheckItemLocalResult(), 3);
    }
};

// Builds a main that runs every slot of the class without a GUI application.
QTEST_GUILESS_MAIN(TestVRegisterMarking)
#include "tst_vregister_marking.moc"
