// The page "КТ 2": the code field's group separator, the sequences of the
// send, the check and the notification reading as the driver receives them,
// the result lines, the enabling, and refused input before the driver call.

#include "pages/marking/fmuFNKTN2.h"
#include "pages/marking/untMarkingCodeEdit.h"
#include "pages/marking/untMarkingTexts.h"
#include "platform/Crc.h"
#include "tests/support/PageTestSupport.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLocale>
#include <QRadioButton>

namespace {

using Outputs = FakeLedgra::Outputs;
using P = PropertyId;

// A marking code as the field shows it, and as the driver receives it.
const QString kShown = QStringLiteral("0104601234567893215hHY3F<0x1D>91EE06<0x1d>92tail");
// Each "<0x1D>" marker of kShown is here the raw 0x1D character. The literal is split after each
// \x1D because a \x escape takes every hex digit that follows it, so "\x1D91" would not give the
// separator followed by "91".
const QString kSent = QStringLiteral("0104601234567893215hHY3F\x1D"
                                     "91EE06\x1D"
                                     "92tail");

// Returns the page's own code editor, the widget that shows raw separators as "<0x1D>" markers and
// turns the markers back into raw separators before a send.
TMarkingCodeEdit* CodeField(QWidget& page) {
    return Find<TMarkingCodeEdit>(page, "memBarcode");
}

// setCurrentIndex emits currentIndexChanged when the index changes, so the page updates its
// enabling as it would after a user's choice.
void Choose(QWidget& page, const char* list, int index) {
    Find<QComboBox>(page, list)->setCurrentIndex(index);
}

void SetText(QWidget& page, const char* edit, const QString& text) {
    Find<QLineEdit>(page, edit)->setText(text);
}

// Builds a quoted sub-line the way the page prints it under a numbered line: two spaces, then the
// text in double quotes. For example, Quoted("КМ проверен в ФН") gives `  "КМ проверен в ФН"`.
QString Quoted(const char* text) {
    return QStringLiteral("  \"%1\"").arg(QString::fromUtf8(text));
}

} // namespace

// F wraps the fake driver under a registration key used only by this test. QtTest calls
// initTestCase once, then init before each test function and cleanup after it, so answers queued
// in one test never reach the next.
class TestFNKTN2 : public QObject {
    Q_OBJECT
    TFakeDriver<> F{"{TEST-FAKE-FNKTN2}"};

private slots:
    void initTestCase() {
        // Sets the default QLocale for the whole run, so every QLocale the pages construct without
        // arguments is Russian on any machine.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        F.Register();
    }
    void init() { F.Init(); }
    void cleanup() { F.Cleanup(); }

    // Ctrl+] and pasting put "<0x1D>" into the field; the clipboard keeps
    // the raw separator.
    void groupSeparatorInTheField() {
        TfmFNKTN2 page;
        TMarkingCodeEdit* field = CodeField(page);
        field->setPlainText(QStringLiteral("01"));
        // Moves the cursor to the end so that the separator and the typed digits land after "01",
        // wherever setPlainText left the cursor.
        field->moveCursor(QTextCursor::End);
        QTest::keyClick(field, Qt::Key_BracketRight, Qt::ControlModifier);
        QTest::keyClicks(field, QStringLiteral("91"));
        QCOMPARE(field->toPlainText(), QStringLiteral("01<0x1D>91"));

        const QString copied = QStringLiteral("21abc\x1D"
                                              "93xyz");
        QGuiApplication::clipboard()->setText(copied);
        field->clear();
        field->paste();
        QCOMPARE(field->toPlainText(), QStringLiteral("21abc<0x1D>93xyz"));
        QCOMPARE(QGuiApplication::clipboard()->text(), copied);
        // CodeText drops line breaks and accepts the marker in any letter case. "01\r\n2<0X1d>3"
        // becomes "012", a raw 0x1D, then "3", which is built here by inserting the separator at
        // index 3 of "0123".
        QCOMPARE(TMarkingCodeEdit::CodeText(QStringLiteral("01\r\n2<0X1d>3")),
                 QStringLiteral("0123").insert(3, QChar(0x1D)));
    }

    // Status index 0 disables unit, quantity and numerator. Index 1 enables unit and quantity. The
    // fractional box swaps quantity for numerator. Index 4 disables both again. GTIN extraction is
    // enabled only while the OSU box is checked, and unchecking OSU also unchecks the extraction
    // box.
    void enabling() {
        TfmFNKTN2 page;
        auto* measure = Find<QComboBox>(page, "cbMeasureUnit");
        auto* quantity = Find<QLineEdit>(page, "edtQuantity");
        auto* numerator = Find<QLineEdit>(page, "edtNumerator");
        auto* fractional = Find<QCheckBox>(page, "chbDivisionalQuantity");
        auto* osu = Find<QCheckBox>(page, "chbOSUSign");
        auto* extract = Find<QCheckBox>(page, "chbExtractGTIN");
        QVERIFY(!measure->isEnabled() && !quantity->isEnabled() && !numerator->isEnabled());
        Choose(page, "cbItemStatus", 1); // 2. Мерный товар, в стадии реализации
        QVERIFY(measure->isEnabled() && quantity->isEnabled() && !numerator->isEnabled());
        fractional->click();
        QVERIFY(!quantity->isEnabled() && numerator->isEnabled());
        Choose(page, "cbItemStatus", 4);
        QVERIFY(!measure->isEnabled() && !numerator->isEnabled());
        QVERIFY(!extract->isEnabled());
        osu->click();
        extract->click();
        QVERIFY(extract->isChecked());
        osu->click();
        QVERIFY(!extract->isEnabled() && !extract->isChecked());
    }

    void sendAndRecognise_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("hex");
        QTest::addColumn<bool>("extract");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<QStringList>("lines");
        // These are the lines the answer queued in sendAndRecognise produces. Type 17485 with
        // typeEx 0 gives the recognised-type line, local status 3 brings two quoted sub-lines, and
        // MarkingType2 2 gives the 88-character line. With KMServerErrorCode -1 no server line is
        // printed.
        const QStringList checked{
            "Распознанный тип КТ: Код GS1 Data Matrix: КМ-88",
            "Статус локальной проверки    : 3",
            Quoted("код маркировки проверен фискальным накопителем с использованием ключа "
                   "проверки КП"),
            Quoted("результат проверки КП КМ фискальным накопителем с использованием ключа "
                   "проверки КП положительный"),
            "Результат локальной проверки : 0, " + Quoted("КМ проверен в ФН"),
            "Распознанный тип КМ          : 2, КМ со значением кода проверки длиной 88 "
            "символов, подлежащим проверке в ФН"};
        // In ASCII mode each marker becomes a raw separator, and BarcodeHex is cleared before
        // BarCode is written.
        QTest::newRow("ASCII: GS restored")
            << kShown << false << false << 0
            << QStringList{"Set MCOSUSign=0", "Set BarcodeHex=", "Set BarCode=" + kSent,
                           "Call FNSendItemBarcode"}
            << checked;
        // With extraction on, BarCode is written twice: first the whole code, then the 14 digits
        // that follow AI "01". Here "0104601234567893…" yields "04601234567893".
        QTest::newRow("ОСУ: the GTIN cut out of the code")
            << kShown << false << true << 0
            << QStringList{"Set MCOSUSign=1", "Set BarcodeHex=", "Set BarCode=" + kSent,
                           "Set BarCode=04601234567893", "Call FNSendItemBarcode"}
            << checked;
        // An EAN-13 code does not start with AI "01", so nothing is cut out and BarCode is written
        // only once.
        QTest::newRow("ОСУ: an EAN-13 code goes unchanged")
            << "4600439931256" << false << true << 0
            << QStringList{"Set MCOSUSign=1", "Set BarcodeHex=", "Set BarCode=4600439931256",
                           "Call FNSendItemBarcode"}
            << checked;
        // This code starts with AI 21, so it is sent whole, with its marker turned into the
        // separator.
        QTest::newRow("ОСУ: a code without AI 01 goes unchanged")
            << "21ABCDEFGHIJKLMNOPQRS<0x1D>91EE06" << false << true << 0
            << QStringList{"Set MCOSUSign=1", "Set BarcodeHex=",
                           "Set BarCode=21ABCDEFGHIJKLMNOPQRS\x1D"
                           "91EE06",
                           "Call FNSendItemBarcode"}
            << checked;
        // In hex mode only the line break is removed: "30 31\n1D" becomes "30 311D". Spaces are
        // kept and no marker conversion happens, and BarCode is cleared before BarcodeHex.
        QTest::newRow("HEX: the text without line breaks")
            << "30 31\n1D" << true << false << 0
            << QStringList{"Set MCOSUSign=0", "Set BarCode=", "Set BarcodeHex=30 311D",
                           "Call FNSendItemBarcode"}
            << checked;
        // The log is the same as for a success, but the output area ends up empty, so the page
        // clears it even when the call is refused.
        QTest::newRow("refused: nothing written")
            << kShown << false << false << 0x33
            << QStringList{"Set MCOSUSign=0", "Set BarcodeHex=", "Set BarCode=" + kSent,
                           "Call FNSendItemBarcode"}
            << QStringList{};
    }
    void sendAndRecognise() {
        QFETCH(QString, code);
        QFETCH(bool, hex);
        QFETCH(bool, extract);
        QFETCH(int, result);
        QFETCH(QStringList, log);
        QFETCH(QStringList, lines);
        TfmFNKTN2 page;
        // "old" is put in the output area so that every row shows whether the page replaces the
        // area's contents.
        Find<QPlainTextEdit>(page, "Memo")->setPlainText("old");
        CodeField(page)->setPlainText(code);
        Find<QRadioButton>(page, hex ? "rbHEX" : "rbASCII")->setChecked(true);
        // OSU has to be clicked first, because the extraction box is enabled only while OSU is
        // checked.
        if (extract) {
            Find<QCheckBox>(page, "chbOSUSign")->click();
            Find<QCheckBox>(page, "chbExtractGTIN")->click();
        }
        // Every row queues the same answer, so the lines differ only by the result code.
        F.Fake->Answer(MethodId::FNSendItemBarcode, result,
                       {{P::MarkingType, 17485},
                        {P::MarkingTypeEx, 0},
                        {P::CheckItemLocalResult, 3},
                        {P::CheckItemLocalError, 0},
                        {P::MarkingType2, 2},
                        {P::KMServerErrorCode, -1}});
        Click(page, "btnFNSendItemBarcode");
        QCOMPARE(F.Fake->Log(), log);
        // MemoLines gives the output area's lines, compared in order.
        QCOMPARE(MemoLines(page), lines);
    }

    // The check's extra data by the planned status; the answer's lines.
    void check_data() {
        // The status is a combo index, and ItemStatus is written as that index plus one: 0 gives
        // 1, 1 gives 2, 3 gives 4.
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("fractional");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QStringList>("log");
        // The code part of the check always follows the extra data. Within it, BarcodeHex is
        // cleared before BarCode is written.
        const QStringList code{"Set MCCheckWithOSU=0", "Set BarcodeHex=", "Set BarCode=" + kSent,
                               "Call FNCheckItemBarcode"};
        // For piece goods TLVDataHex is only cleared, and GetTagAsTLV is never called.
        QTest::newRow("piece goods: no extra data")
            << 0 << false << "1" << QStringList{"Set ItemStatus=1", "Set TLVDataHex="} + code;
        // Tag 2108 carries the unit, and its value 11 comes from the unit chosen in check (combo
        // index 2).
        const QStringList measure{"Set TagNumber=2108", "Set TagType=0", "Set TagValueInt=11",
                                  "Call GetTagAsTLV"};
        // Quantity "0.5" is written as tag 1023. Each GetTagAsTLV answer is collected, and
        // TLVDataHex is written once with their concatenation, "AAAA" + "BBBB".
        QTest::newRow("measured goods: unit and quantity")
            << 1 << false << "0.5"
            << QStringList{"Set ItemStatus=2", "Set TLVDataHex="} + measure +
                   QStringList{"Set TagNumber=1023", "Set TagType=11", "Set TagValueFVLND=0.5",
                               "Call GetTagAsTLV", "Set TLVDataHex=AAAABBBB"} +
                   code;
        // With the fractional box checked, the unparsable quantity "x" is not read and tag 1023
        // carries 1. Numerator 2 (tag 1293) and denominator 3 (tag 1294) are added inside STLV
        // 1291, which a last GetTagAsTLV closes, giving "AAAABBBBCCCC".
        QTest::newRow("part returned: fractional quantity")
            << 3 << true << "x"
            << QStringList{"Set ItemStatus=4", "Set TLVDataHex="} + measure +
                   QStringList{
                       "Set TagNumber=1023", "Set TagType=11",     "Set TagValueFVLND=1",
                       "Call GetTagAsTLV",   "Set TagNumber=1291", "Call FNBeginSTLVTag",
                       "Set TagNumber=1293", "Set TagType=3",      "Set TagValueVLN=2",
                       "Call FNAddTag",      "Set TagNumber=1294", "Set TagType=3",
                       "Set TagValueVLN=3",  "Call FNAddTag",      "Set TagNumber=1291",
                       "Set TagType=8",      "Call GetTagAsTLV",   "Set TLVDataHex=AAAABBBBCCCC"} +
                   code;
    }
    void check() {
        QFETCH(int, status);
        QFETCH(bool, fractional);
        QFETCH(QString, quantity);
        QFETCH(QStringList, log);
        TfmFNKTN2 page;
        CodeField(page)->setPlainText(kShown);
        Choose(page, "cbItemStatus", status);
        // The unit is chosen in every row but is logged only for the statuses that enable it.
        Choose(page, "cbMeasureUnit", 2); // 11. Килограмм
        SetText(page, "edtQuantity", quantity);
        SetText(page, "edtNumerator", "2");
        SetText(page, "edtDenominator", "3");
        if (fractional)
            Find<QCheckBox>(page, "chbDivisionalQuantity")->click();
        // Answers are consumed in the order they are queued, one per GetTagAsTLV call, so the
        // first call gets "AAAA". Rows that make fewer calls leave the rest unused.
        for (const char* tlv : {"AAAA", "BBBB", "CCCC"})
            F.Fake->Answer(MethodId::GetTagAsTLV, 0, {{P::TLVDataHex, QString::fromLatin1(tlv)}});
        F.Fake->Answer(MethodId::FNCheckItemBarcode, 0,
                       {{P::CheckItemLocalResult, 1},
                        {P::CheckItemLocalError, 0},
                        {P::MarkingType2, 4},
                        {P::KMServerErrorCode, 32},
                        {P::KMServerCheckingStatus, 5}});
        Click(page, "btnFNCheckItemBarcode");
        QCOMPARE(F.Fake->Log(), log);
        // A nonzero KMServerErrorCode (32 here) prints its line with nothing after the comma.
        // KMServerCheckingStatus 5 is then shown as an error reason with its text, not broken into
        // result sub-lines.
        QCOMPARE(MemoLines(page),
                 (QStringList{"Статус локальной проверки    : 1",
                              Quoted("код маркировки проверен фискальным накопителем с "
                                     "использованием ключа проверки КП"),
                              Quoted("результат проверки КП КМ фискальным накопителем с "
                                     "использованием ключа проверки КП отрицательный"),
                              "Результат локальной проверки : 0, " + Quoted("КМ проверен в ФН"),
                              "Распознанный тип КМ          : 4, КМ со значением кода проверки "
                              "длиной 44 символа, подлежащим проверке в ФН",
                              "Код ответа ФН на команду онлайн-проверки: 32, ",
                              "Причина ошибки             : 5, Неверный CRC блока данных"}));
    }

    // A quantity that is no number stops the check before the driver call.
    void badQuantity() {
        TfmFNKTN2 page;
        Choose(page, "cbItemStatus", 1);
        // "полкило" cannot be read as a number while the quantity field is enabled.
        SetText(page, "edtQuantity", "полкило");
        Click(page, "btnFNCheckItemBarcode");
        // No property is set either, so the input is checked before any driver access.
        QVERIFY(F.Fake->Calls().isEmpty());
        // Exactly one message reports the refused input.
        QCOMPARE(F.Shown.size(), 1);
    }

    // No code is entered, so the page checks whatever its code field holds by default.
    void onlineAnswer() {
        TfmFNKTN2 page;
        F.Fake->Answer(MethodId::FNCheckItemBarcode, 0,
                       {{P::CheckItemLocalResult, 0},
                        {P::CheckItemLocalError, 1},
                        {P::MarkingType2, 5},
                        {P::KMServerErrorCode, 0},
                        {P::KMServerCheckingStatus, 0x0D},
                        {P::TLVDataHex, QStringLiteral("3908010000")}});
        Click(page, "btnFNCheckItemBarcode");
        const QStringList lines = MemoLines(page);
        // The first two lines are skipped. KMServerErrorCode 0 prints "Ошибок нет", and only then
        // is status 13 broken into five quoted sub-lines. TLVDataHex appears unchanged as the
        // server's answer details.
        QCOMPARE(
            lines.mid(2),
            (QStringList{"Результат локальной проверки : 1, " +
                             Quoted("КМ данного типа не подлежит проверке в ФН"),
                         "Распознанный тип КМ          : 5, КМ со значением кода проверки "
                         "длиной 4 символа, не подлежащим проверке в ФН",
                         "Код ответа ФН на команду онлайн-проверки: 0, Ошибок нет",
                         "Результат проверки КМ        : 13", Quoted("код маркировки проверен"),
                         Quoted("результат проверки КП КМ отрицательный или код маркировки "
                                "не был проверен"),
                         Quoted("проверка статуса ОИСМ выполнена"),
                         Quoted("от ОИСМ получены сведения, что планируемый статус товара "
                                "корректен"),
                         Quoted("результат проверки КП КМ и статуса товара сформирован ККТ, "
                                "работающей в режиме передачи данных"),
                         "Реквизиты ответа сервера     : 3908010000"}));
    }

    // One whole notification: blocks up to at least its size; "no data",
    // an empty block or a first block past the beginning end the reading.
    void readNotification_data() {
        QTest::addColumn<QList<QByteArray>>("blocks"); // offset byte, then the block
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("number");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("checksum");
        // a and b together are 10 bytes.
        const QByteArray a("\x0A\x00\x11\x22\x01\x02", 6), b("\x03\x04\x05\x06", 4);
        // Size 10: after a the offset is 6, so b is read, and at 10 the reading stops.
        QTest::newRow("two blocks to the size")
            << QList<QByteArray>{a, b} << 10 << 7 << a + b << true;
        // Size 8: offset 6 is still below 8, so b is read. b is kept whole rather than cut at 8
        // bytes.
        QTest::newRow("a block past the size ends it")
            << QList<QByteArray>{a, b} << 8 << 7 << a + b << true;
        // An empty block ends the reading early. Only a is shown, and the CRC is 0.
        QTest::newRow("an empty block ends it")
            << QList<QByteArray>{a, QByteArray()} << 10 << 7 << a << false;
        // Only one answer is queued, so the second call gets the default result 8, which ends the
        // reading. The CRC is 0.
        QTest::newRow("no more data") << QList<QByteArray>{a} << 10 << 7 << a << false;
        // Every answer reports offset 3, so the first block is not at 0. The reading is dropped:
        // number 0, no data, CRC 0.
        QTest::newRow("first block not at the beginning")
            << QList<QByteArray>{QByteArray()} << 10 << 0 << QByteArray() << false;
        // These 2 bytes reach the size of 2, but a notification shorter than 4 bytes gets no
        // checksum.
        QTest::newRow("shorter than 4 bytes") << QList<QByteArray>{QByteArray("\x01\x02", 2)} << 2
                                              << 7 << QByteArray("\x01\x02", 2) << false;
    }
    void readNotification() {
        QFETCH(QList<QByteArray>, blocks);
        QFETCH(int, size);
        QFETCH(int, number);
        QFETCH(QByteArray, data);
        QFETCH(bool, checksum);
        TfmFNKTN2 page;
        // offset is where each queued block starts: 0 for a, 6 for b.
        int offset = 0;
        const bool late = number == 0;
        for (const QByteArray& block : blocks) {
            F.Fake->Answer(MethodId::FNReadNotificationBlock, 0,
                           {{P::NotificationNumber, 7},
                            {P::DataOffset, late ? 3 : offset},
                            {P::NotificationSize, size},
                            {P::DataBlock, QString::fromLatin1(block)}});
            offset += int(block.size());
        }
        // Any call beyond the queued blocks gets result 8 and no data.
        F.Fake->DefaultAnswer(MethodId::FNReadNotificationBlock, 8);
        Click(page, "btnReadNotification");
        // The checksum covers the notification without bytes 2 and 3. For a + b that is 0A 00
        // followed by 01 through 06.
        const int crc = checksum ? CRCCITT16(data.first(2) + data.mid(4)) : 0;
        QCOMPARE(MemoLines(page), (QStringList{QStringLiteral("Уведомление: %1").arg(number),
                                               QStringLiteral("CRC: %1").arg(crc),
                                               "Данные:", MarkingTexts::HexBytes(data)}));
        QCOMPARE(Find<QLineEdit>(page, "edtNotificationNumber")->text(), QString::number(number));
        QCOMPARE(Find<QLineEdit>(page, "edtCheckSum")->text(), QString::number(crc));
        // The page stops after at most one call past the last queued block.
        QVERIFY(F.Fake->CallCount(MethodId::FNReadNotificationBlock) <= blocks.size() + 1);
    }

    void confirm() {
        TfmFNKTN2 page;
        SetText(page, "edtNotificationNumber", "3");
        // "0x1F" is read as hex, so CheckSum is written as 31.
        SetText(page, "edtCheckSum", "0x1F");
        Click(page, "btnFNConfirmNotificationRead");
        QCOMPARE(F.Fake->Log(), (QStringList{"Set NotificationNumber=3", "Set CheckSum=31",
                                             "Call FNConfirmNotificationRead"}));
        F.Fake->ClearLog();
        // "CRC" is no number, so nothing is written and one message is shown.
        SetText(page, "edtCheckSum", "CRC");
        Click(page, "btnFNConfirmNotificationRead");
        QVERIFY(F.Fake->Log().isEmpty());
        QCOMPARE(F.Shown.size(), 1);
    }

    void statusQueries() {
        TfmFNKTN2 page;
        // MCStorageSize 9 is not a known value and is printed as "неизвестное значение".
        F.Fake->Answer(MethodId::FNGetMarkingCodeWorkStatus, 0,
                       {{P::MCCheckStatus, 4},
                        {P::MCNotificationStatus, 1},
                        {P::MCCommandFlags, 7},
                        {P::MCCheckResultSavedCount, 2},
                        {P::MCRealizationCount, 1},
                        {P::MCStorageSize, 9},
                        {P::MessageCount, 3}});
        Click(page, "btnFNGetMarkingCodeWorkStatus");
        QCOMPARE(MemoLines(page),
                 (QStringList{
                     "Состояние проверки КМ               : 4, получен ответ на запрос о статусе "
                     "КМ в команде B6h",
                     "Сост. по форм. уведомления          : 1, начато формирование уведомления о "
                     "реализации",
                     "Флаги разрешения команд работы с КМ : 7",
                     "Кол-во сохр. результатов проверки КМ: 2",
                     "Кол-во КМ, вкл. в уведомление о реализации: 1",
                     "Заполнение области хранения уведомлений   : 9, неизвестное значение",
                     "Количество уведомлений в очереди: 3"}));

        // With an empty queue and null Date and Time, the date line says that every notification
        // got a receipt. FreeMemorySize 0 is shown as "0%".
        F.Fake->Answer(MethodId::FNGetKMServerExchangeStatus, 0,
                       {{P::MessageState, 0},
                        {P::MessageCount, 0},
                        {P::MessageNumber, 0},
                        {P::Date, QDateTime()},
                        {P::Time, QDateTime()},
                        {P::FreeMemorySize, 0}});
        Click(page, "btnFNGetKMServerExchangeStatus");
        QCOMPARE(MemoLines(page),
                 (QStringList{"Состояние передачи уведомлений   : 0, нет активного обмена",
                              "Количество уведомлений в очереди : 0",
                              "Номер текущего уведомления       : 0",
                              "Дата и время текущего уведомления: на все уведомления получена "
                              "квитанция",
                              "Заполн. обл. хранения уведомлений  : 0%"}));

        // Status 31 gives a numbered line followed by five quoted sub-lines, six lines in all.
        F.Fake->Answer(MethodId::FNAcceptMakringCode, 0, {{P::KMServerCheckingStatus, 31}});
        Click(page, "btnFNAcceptMakringCode");
        const QStringList lines = MemoLines(page);
        QCOMPARE(lines.size(), 6);
        QCOMPARE(lines[0], QStringLiteral("Сохраненный результат проверки КМ: 31"));
        QCOMPARE(lines[5], Quoted("результат проверки КП КМ сформирован ККТ, работающей в "
                                  "автономном режиме"));
    }

    // The typeEx text is appended only for 17485. An unlisted typeEx such as 9 leaves an empty
    // text after ": ". Unknown types give "Неизвестный тип".
    void typeTexts_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("typeEx");
        QTest::addColumn<QString>("text");
        QTest::newRow("DataMatrix, symmetric") << 17485 << 1 << "Код GS1 Data Matrix: Симметричный";
        QTest::newRow("DataMatrix, no marking")
            << 17485 << 255 << "Код GS1 Data Matrix: GS-1 без маркировки";
        QTest::newRow("DataMatrix, other") << 17485 << 9 << "Код GS1 Data Matrix: ";
        QTest::newRow("ОСУ ITF-14") << 20238 << 0 << "ОСУ GTIN ITF14";
        QTest::newRow("unknown") << 4242 << 0 << "Неизвестный тип";
    }
    void typeTexts() {
        QFETCH(int, type);
        QFETCH(int, typeEx);
        QFETCH(QString, text);
        QCOMPARE(MarkingTexts::MarkingTypeToStr(type, typeEx), text);
    }
};

// QTEST_MAIN supplies main() and the application object that the widgets and the clipboard need.
// The .moc include is required because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestFNKTN2)
#include "tst_fnktn2.moc"
