// The service pages against a scripted driver: the firmware page's safety
// questions and its progress polling, the SD card's blocks and closing
// block, the tax inspector's confirmation, the digits-only fields, the
// authorisation key's check and the integer fields.

#include "common/untBaseForm.h"
#include "driver/DeviceFacts.h"
#include "pages/service/fmuAuthKey.h"
#include "pages/service/fmuFirmwareUpdate.h"
#include "pages/service/fmuSDCard.h"
#include "pages/service/fmuTaxOfficer.h"
#include "pages/service/fmuTaxOfficer2.h"
#include "pages/service/fmuWriteSerial.h"
#include "pages/service/untService.h"
#include "tests/pages_service/ServiceTestSupport.h"
#include "tests/support/PageTestSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>

namespace {

const char kFakeClass[] = "{TEST-FAKE-SERVICE}";
using P = PropertyId;
using M = MethodId;

// Fills the file with size bytes of 0x5A; the SD card tests vary only the size.
QString WriteFile(const QTemporaryDir& dir, const QString& name, qint64 size) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray(size, '\x5A'));
    return path;
}

} // namespace

class TestServicePages : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void firmwareQuestions_data();
    void firmwareQuestions();
    void firmwareCancelStartsNothing();
    void firmwareDeviceErrorEndsSilently();
    void firmwareTimerStopsOnEnd();
    void sdCardBlocks_data();
    void sdCardBlocks();
    void sdCardShortFile();
    void sdCardErrorShownInLabel();
    void taxOfficerNoCallsNothing();
    void taxOfficerKnownPasswordAsksNothing();
    void taxOfficer2FailureEmptiesResults();
    void digitsOnlyFields();
    void authKey_data();
    void authKey();
    void serviceSerialPasswordMustBeNumber();
    void pureHelpers_data();
    void pureHelpers();

private:
    TFakeDriver<> F{kFakeClass};
    // One temporary folder serves all tests, so files written under the same name replace each
    // other.
    QTemporaryDir FDir;
};

void TestServicePages::initTestCase() {
    F.Register();
}

void TestServicePages::init() {
    F.Init();
}

void TestServicePages::cleanup() {
    F.Cleanup();
}

void TestServicePages::firmwareQuestions_data() {
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("tableCode");
    QTest::addColumn<int>("tableValue");
    QTest::addColumn<QString>("fnVersion");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("questions"); // a distinctive piece of each, in order
    const QString ffd = QStringLiteral("несовместима");
    const QString shift = QStringLiteral("Смена не закрыта");
    // Port, the ReadTable result code and value, the FN version text and the register mode decide
    // the questions. Port 2 with version "fn_v_1_2 build" and mode 4 draws none.
    QTest::newRow("USB, FN 1.2, shift closed: none")
        << 2 << 0 << 0 << "fn_v_1_2 build" << 4 << QStringList{};
    QTest::newRow("RS-232: choose xmodem")
        << 0 << 0 << 0 << "fn 1.2" << 4 << QStringList{"Выберите xmodem"};
    // On port 3 the table decides the text. A refused read (code 0x33) gets the same question as
    // value 1, while value 0 gets the card-menu question.
    QTest::newRow("module, table read refused: MicroUSB or card")
        << 3 << 0x33 << 0 << "fn 1.2" << 4 << QStringList{"Следует подключиться к УМ"};
    QTest::newRow("module, table value 1: MicroUSB or card")
        << 3 << 0 << 1 << "fn 1.2" << 4 << QStringList{"Следует подключиться к УМ"};
    QTest::newRow("module, table value 0: card menu")
        << 3 << 0 << 0 << "fn 1.2" << 4 << QStringList{"Прошейте через меню"};
    // The version check is case-sensitive, so "FN 1.2" draws the incompatibility question.
    QTest::newRow("upper-case FN 1.2 is not compatible")
        << 2 << 0 << 0 << "FN 1.2" << 4 << QStringList{ffd};
    // Mode 2 draws the open-shift question, as mode 8 does in the last row; mode 4 draws none.
    QTest::newRow("shift open") << 2 << 0 << 0 << "fn 1.2" << 2 << QStringList{shift};
    // When all three apply, they come in the order port, FN version, shift.
    QTest::newRow("all three") << 0 << 0 << 0 << "old" << 8
                               << QStringList{"Выберите xmodem", ffd, shift};
}

void TestServicePages::firmwareQuestions() {
    QFETCH(int, port);
    QFETCH(int, tableCode);
    QFETCH(int, tableValue);
    QFETCH(QString, fnVersion);
    QFETCH(int, mode);
    QFETCH(QStringList, questions);
    // Default answers serve every call of their method, so the handler may read status, table and
    // version any number of times.
    F.Fake->DefaultAnswer(M::GetECRStatus, 0, {{P::PortNumber, port}, {P::ECRMode, mode}});
    F.Fake->DefaultAnswer(M::ReadTable, tableCode, {{P::ValueOfFieldInteger, tableValue}});
    F.Fake->DefaultAnswer(M::FNGetVersion, 0, {{P::FNSoftVersion, fnVersion}});
    TfmFirmwareUpdate page;
    Find<QLineEdit>(page, "edtFileName")->setText(QStringLiteral("/tmp/fw.bin"));
    // Index 1 of the method list goes to the driver as UpdateFirmwareMethod=1.
    Find<QComboBox>(page, "cbUpdateMethod")->setCurrentIndex(1);
    // With no refusal text, every question is answered OK or Yes, so the update always starts.
    TBoxes boxes;
    Click(page, "btnStartUpdate");
    // The counts must match exactly: no extra question and none missing. Each question carries the
    // title "Внимание!".
    QCOMPARE(boxes.Texts.size(), questions.size());
    for (int i = 0; i < questions.size(); ++i) {
        QVERIFY2(boxes.Texts[i].contains(questions[i]), qPrintable(boxes.Texts[i]));
        QCOMPARE(boxes.Titles[i], QStringLiteral("Внимание!"));
    }
    const QStringList log = F.Fake->Log();
    QVERIFY(log.contains(QStringLiteral("Set UpdateFirmwareMethod=1")));
    QVERIFY(log.contains(QStringLiteral("Set FileName=/tmp/fw.bin")));
    QCOMPARE(F.Fake->Calls().constLast(), QStringLiteral("UpdateFirmware"));
    // Starting the update starts the page's progress polling.
    QVERIFY(page.TimerActive());
    // The table is read for the control module's link only.
    QCOMPARE(F.Fake->CallCount(M::ReadTable), port == 3 ? 1 : 0);
}

void TestServicePages::firmwareCancelStartsNothing() {
    // Port 2 with a compatible FN leaves only the open-shift question from mode 2.
    F.Fake->DefaultAnswer(M::GetECRStatus, 0, {{P::PortNumber, 2}, {P::ECRMode, 2}});
    F.Fake->DefaultAnswer(M::FNGetVersion, 0, {{P::FNSoftVersion, QStringLiteral("fn 1.2")}});
    TfmFirmwareUpdate page;
    // The shift question is the one refused.
    TBoxes boxes(QStringLiteral("Смена не закрыта"));
    Click(page, "btnStartUpdate");
    QCOMPARE(boxes.Texts.size(), 1);
    // Refusing ends the handler before UpdateFirmware. No polling starts and the start button
    // stays enabled.
    QCOMPARE(F.Fake->CallCount(M::UpdateFirmware), 0);
    QVERIFY(!page.TimerActive());
    QVERIFY(Find<QPushButton>(page, "btnStartUpdate")->isEnabled());
}

void TestServicePages::firmwareDeviceErrorEndsSilently() {
    // A driver error ends the handler; a device code skips only its check.
    F.Fake->Answer(M::GetECRStatus, -1);
    TfmFirmwareUpdate page;
    Click(page, "btnStartUpdate");
    // After the -1 status answer, the handler makes no other call.
    QCOMPARE(F.Fake->Calls(), QStringList{"GetECRStatus"});
    F.Fake->ClearLog();
    // Answers are used in call order: the first status call, the version call and the second
    // status call each get a nonzero device code.
    F.Fake->Answer(M::GetECRStatus, 0x50);
    F.Fake->Answer(M::FNGetVersion, 0x33);
    F.Fake->Answer(M::GetECRStatus, 0x50);
    TBoxes boxes;
    Click(page, "btnStartUpdate");
    // With those checks skipped, no question is asked and UpdateFirmware is still called.
    QCOMPARE(boxes.Texts, QStringList());
    QCOMPARE(F.Fake->Calls(),
             (QStringList{"GetECRStatus", "FNGetVersion", "GetECRStatus", "UpdateFirmware"}));
    QVERIFY(F.Shown.isEmpty());
}

void TestServicePages::firmwareTimerStopsOnEnd() {
    TfmFirmwareUpdate page;
    // The preset values are what the page reads on each tick.
    F.Fake->Preset(P::UpdateFirmwareStatus, Ledgra::FirmwareStatus::Running);
    F.Fake->Preset(P::UpdateFirmwareStatusMessage, QStringLiteral("Передача прошивки: 40%"));
    F.Fake->DefaultAnswer(M::GetECRStatus, 0, {{P::PortNumber, 2}, {P::ECRMode, 4}});
    F.Fake->DefaultAnswer(M::FNGetVersion, 0, {{P::FNSoftVersion, QStringLiteral("fn 1.2")}});
    Click(page, "btnStartUpdate");
    QVERIFY(page.TimerActive());
    // TimerTick is called directly, so the test needs no wait on the event loop.
    page.TimerTick();
    // The status shows as its number, a comma and the message; Running appears as 1.
    QCOMPARE(Find<QLineEdit>(page, "edtUpdateStatus")->text(),
             QStringLiteral("1, Передача прошивки: 40%"));
    QVERIFY(page.TimerActive());
    F.Fake->Preset(P::UpdateFirmwareStatus, Ledgra::FirmwareStatus::Failed);
    F.Fake->Preset(P::UpdateFirmwareStatusMessage, QStringLiteral("Ошибка"));
    page.TimerTick();
    // Failed appears as 3, and it stops the polling.
    QCOMPARE(Find<QLineEdit>(page, "edtUpdateStatus")->text(), QStringLiteral("3, Ошибка"));
    QVERIFY(!page.TimerActive());
}

void TestServicePages::sdCardBlocks_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("version");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("blocks"); // LoadBlockOnSDCard calls, the closing one counted
    QTest::addColumn<bool>("closing");
    // Each block carries 128 bytes. The least sizes give 491520 / 128 = 3840 calls and 28672 / 128
    // = 224, with no closing block.
    QTest::newRow("firmware of the least size") << 1 << "D.1" << qint64(491520) << 3840 << false;
    // 491521 = 3840 · 128 + 1, so 3841 data blocks plus one empty closing block give 3842. The
    // loader's 28673 likewise gives 225 + 1 = 226.
    QTest::newRow("firmware one byte more") << 1 << "D.1" << qint64(491521) << 3842 << true;
    QTest::newRow("loader of the least size") << 0 << "D.1" << qint64(28672) << 224 << false;
    QTest::newRow("loader longer") << 0 << "D.1" << qint64(28673) << 226 << true;
    // On version D.3.1, the longer loader gets its 225 data blocks and no closing block.
    QTest::newRow("loader longer on D.3") << 0 << "D.3.1" << qint64(28673) << 225 << false;
}

void TestServicePages::sdCardBlocks() {
    QFETCH(int, type);
    QFETCH(QString, version);
    QFETCH(qint64, size);
    QFETCH(int, blocks);
    QFETCH(bool, closing);
    // The status answer supplies only the version, which the closing rule depends on.
    F.Fake->DefaultAnswer(M::GetECRStatus, 0, {{P::ECRSoftVersion, version}});
    const QString file = WriteFile(FDir, QStringLiteral("sd.bin"), size);
    TfmSDCard page;
    // Answers the file dialog the button opens by choosing the test file.
    TModalAnswer choose([&](QWidget* w) { ChooseFile(w, file); });
    // Type 0 selects the loader button and 1 the firmware button; the page logs FileType with the
    // same number.
    Click(page, type == 0 ? "btnLoadLoader" : "btnLoadFirmware");
    QVERIFY2(F.Shown.isEmpty(), qPrintable(F.Shown.join('\n')));
    QCOMPARE(F.Fake->CallCount(M::LoadBlockOnSDCard), blocks);
    const QStringList log = F.Fake->Log();
    QVERIFY(log.contains(QStringLiteral("Set FileType=%1").arg(type)));
    // The last block sent is empty exactly when a closing block is due.
    const int lastData =
        int(log.lastIndexOf(QRegularExpression(QStringLiteral("Set BlockData=.*"))));
    QCOMPARE(log[lastData] == QStringLiteral("Set BlockData="), closing);
    // At the end, the progress label shows 100%, the result label shows success and the stop
    // button is disabled.
    QCOMPARE(Find<QLabel>(page, "lblProgress")->text(), QStringLiteral("Загрузка: 100%"));
    QCOMPARE(Find<QLabel>(page, "lblResult")->text(), QStringLiteral("Запись прошла успешно"));
    QVERIFY(!Find<QPushButton>(page, "btnStop")->isEnabled());
}

void TestServicePages::sdCardShortFile() {
    // 28671 is one byte under the loader's least size, so the page refuses the file before sending
    // any block.
    const QString file = WriteFile(FDir, QStringLiteral("short.bin"), 28671);
    TfmSDCard page;
    TModalAnswer choose([&](QWidget* w) { ChooseFile(w, file); });
    Click(page, "btnLoadLoader");
    QCOMPARE(F.Shown, QStringList{"Invalid file size"});
    QCOMPARE(F.Fake->CallCount(M::LoadBlockOnSDCard), 0);
}

void TestServicePages::sdCardErrorShownInLabel() {
    const QString file = WriteFile(FDir, QStringLiteral("fw.bin"), 491520);
    // The first block succeeds; the second gets a nonzero code with a description.
    F.Fake->Answer(M::LoadBlockOnSDCard, 0);
    F.Fake->Answer(
        M::LoadBlockOnSDCard, 0x33,
        {{P::ResultCode, 0x33},
         {P::ResultCodeDescription, QStringLiteral("Некорректные параметры в команде")}});
    TfmSDCard page;
    TModalAnswer choose([&](QWidget* w) { ChooseFile(w, file); });
    Click(page, "btnLoadFirmware");
    // Loading stops at the failed block instead of sending the rest.
    QCOMPARE(F.Fake->CallCount(M::LoadBlockOnSDCard), 2);
    // The driver's description appears in the label after "Ошибка: ".
    QCOMPARE(Find<QLabel>(page, "lblResult")->text(),
             QStringLiteral("Ошибка: Некорректные параметры в команде"));
    QVERIFY(!Find<QPushButton>(page, "btnStop")->isEnabled());
}

void TestServicePages::taxOfficerNoCallsNothing() {
    // The stored password 30 differs from the entered tax password 0, so the page asks for
    // confirmation.
    F.Fake->Preset(P::Password, 30);
    F.Fake->Preset(P::EnteredTaxPassword, 0);
    TfmTaxOfficer2 page;
    // The question that names the tax inspector is the one refused.
    TBoxes boxes(QStringLiteral("налогового инспектора"));
    Click(page, "btnReadEKLZActivizationParams");
    QCOMPARE(boxes.Texts.size(), 1);
    // The question quotes the password in parentheses.
    QVERIFY(boxes.Texts[0].contains(QStringLiteral("(30)")));
    // Refusing makes no driver call and leaves the button enabled.
    QCOMPARE(F.Fake->Calls(), QStringList());
    QVERIFY(Find<QPushButton>(page, "btnReadEKLZActivizationParams")->isEnabled());

    // The first page asks only where a wrong password locks the register.
    TfmTaxOfficer page1;
    F.Fake->DefaultAnswer(M::ReadModelParamValue, 0, {{P::ModelParamValue, true}});
    Click(page1, "btnFiscalization");
    // The same boxes keep recording, so the first page's two questions are the second and third
    // texts.
    QCOMPARE(boxes.Texts.size(), 3);
    // This question's text lacks the refusal words, so it is answered OK; the tax-inspector
    // question after it is refused.
    QVERIFY(boxes.Texts[1].contains(QStringLiteral("нельзя отменить")));
    QVERIFY(boxes.Texts[2].contains(QStringLiteral("налогового инспектора")));
    // Only the model parameter is read before the refusal.
    QCOMPARE(F.Fake->Calls(), QStringList{"ReadModelParamValue"});
}

void TestServicePages::taxOfficerKnownPasswordAsksNothing() {
    // Equal stored and entered passwords mean no confirmation question.
    F.Fake->Preset(P::Password, 7);
    F.Fake->Preset(P::EnteredTaxPassword, 7);
    F.Fake->DefaultAnswer(M::ReadModelParamValue, 0, {{P::ModelParamValue, true}});
    F.Fake->Answer(M::GetFiscalizationParameters, 0,
                   {{P::NewPasswordTI, 7},
                    {P::RNM, QString()},
                    {P::INN, QStringLiteral("7701")},
                    {P::SessionNumber, 12},
                    {P::Date, QDateTime(QDate(2024, 5, 6), QTime())}});
    TfmTaxOfficer page;
    TBoxes boxes;
    Click(page, "btnGetFiscalizationParameters");
    QCOMPARE(boxes.Texts, QStringList());
    QCOMPARE(Find<QLineEdit>(page, "edtRNM")->text(), QStringLiteral("не задан"));
    QCOMPARE(Find<QLineEdit>(page, "edtINN")->text(), QStringLiteral("7701"));
    QCOMPARE(Find<QLineEdit>(page, "edtSessionNumber")->text(), QStringLiteral("12"));
    // The date is only checked to be non-empty.
    QVERIFY(!Find<QLineEdit>(page, "edtDate")->text().isEmpty());
    // A refusal leaves no stale values.
    F.Fake->Answer(M::GetFiscalizationParameters, 0x34);
    Click(page, "btnGetFiscalizationParameters");
    // Both fields are emptied rather than keeping the earlier 12 and date.
    QCOMPARE(Find<QLineEdit>(page, "edtSessionNumber")->text(), QString());
    QCOMPARE(Find<QLineEdit>(page, "edtDate")->text(), QString());
}

void TestServicePages::taxOfficer2FailureEmptiesResults() {
    F.Fake->Preset(P::Password, 5);
    F.Fake->Preset(P::EnteredTaxPassword, 5);
    F.Fake->Preset(P::PointPosition, true);
    F.Fake->Answer(M::GetShortReportInSessionRange, 0,
                   {{P::FirstSessionNumber, 2},
                    {P::LastSessionNumber, 4},
                    {P::Summ1, QVariant::fromValue(Currency::FromRaw(1234500))}});
    TfmTaxOfficer2 page;
    Click(page, "btnShortReportInSessionRange");
    // The spin box takes the last session number from the answer.
    QCOMPARE(Find<QSpinBox>(page, "seLastSessionNumber")->value(), 4);
    QVERIFY(Find<QLineEdit>(page, "edtSumm1")->text().startsWith(QStringLiteral("123")));
    F.Fake->Answer(M::GetShortReportInSessionRange, 0x34);
    Click(page, "btnShortReportInSessionRange");
    // A refused report empties the sum field.
    QCOMPARE(Find<QLineEdit>(page, "edtSumm1")->text(), QString());
}

void TestServicePages::digitsOnlyFields() {
    TfmTaxOfficer page;
    auto* inn = Find<QLineEdit>(page, "edtINN");
    inn->clear();
    // Typed keys are filtered: letters and the hyphen are dropped, digits and the dot are kept, so
    // "77a0-1.2" ends as "7701.2".
    QTest::keyClicks(inn, QStringLiteral("77a0-1.2"));
    QCOMPARE(inn->text(), QStringLiteral("7701.2"));
}

void TestServicePages::authKey_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("sent");
    // Upper case with blanks between the bytes and lower case run together both pass the check.
    QTest::newRow("16 bytes with blanks")
        << "00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF" << true;
    QTest::newRow("16 bytes lower case") << "00112233445566778899aabbccddeeff" << true;
    // 30 hex digits is one byte short. XY is not hex, and an empty key is refused too.
    QTest::newRow("15 bytes") << "00112233445566778899aabbccddee" << false;
    QTest::newRow("not hex") << "0011223344556677889900aabbccddXY" << false;
    QTest::newRow("empty") << "" << false;
}

void TestServicePages::authKey() {
    QFETCH(QString, key);
    QFETCH(bool, sent);
    TfmAuthKey page;
    auto* edit = Find<QLineEdit>(page, "edtAuthKey");
    // Kept out of the saved settings.
    QCOMPARE(ControlTag(edit), 1000);
    edit->setText(key);
    Click(page, "btnWriteAuthKey");
    // A key is sent only when the check passes.
    QCOMPARE(F.Fake->CallCount(M::WriteAuthKey), sent ? 1 : 0);
    if (sent) {
        QVERIFY(F.Shown.isEmpty());
        // After a sent key the field is emptied. The key goes to the driver exactly as typed,
        // blanks included.
        QCOMPARE(edit->text(), QString());
        QVERIFY(F.Fake->Log().contains(QStringLiteral("Set AuthKey=") + key));
    } else {
        // A rejected key keeps its text and records the one message.
        QCOMPARE(F.Shown, QStringList{"Ключ авторизации должен состоять из 16 байт в HEX"});
        QCOMPARE(edit->text(), key);
    }
    // A refused rewrite keeps the field for another try.
    F.Shown.clear();
    edit->setText(QStringLiteral("00112233445566778899aabbccddeeff"));
    // The rewrite gets a nonzero answer.
    F.Fake->Answer(M::RewriteAuthKey, 0x73);
    Click(page, "btnRewriteAuthKey");
    QCOMPARE(edit->text(), QStringLiteral("00112233445566778899aabbccddeeff"));
}

void TestServicePages::serviceSerialPasswordMustBeNumber() {
    TfmWriteSerial page;
    Find<QLineEdit>(page, "edtNewSCPassword")->setText(QStringLiteral("12ab"));
    Click(page, "btnSetSCPassword");
    // "12ab" stops the handler before any driver call, with one message naming the field.
    QCOMPARE(F.Fake->Calls(), QStringList());
    QCOMPARE(F.Shown.size(), 1);
    QVERIFY(F.Shown[0].contains(QStringLiteral("Новый пароль ЦТО")));
    F.Shown.clear();
    Find<QLineEdit>(page, "edtSCPassword")->setText(QStringLiteral("30"));
    Find<QLineEdit>(page, "edtNewSCPassword")->setText(QStringLiteral("12345678"));
    Click(page, "btnSetSCPassword");
    // The current password is set before the new one, then the method is called.
    QCOMPARE(F.Fake->Log(), (QStringList{"Set SCPassword=30", "Set NewSCPassword=12345678",
                                         "Call SetSCPassword"}));
}

void TestServicePages::pureHelpers_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("ffd12");
    // A case-sensitive test: "fn 1.2" passes when followed by more text and "fn_v_1_2" passes when
    // preceded by other text. "FN 1.2" and "fn 1.1" fail, matching the firmware-page row where
    // upper case draws the question.
    QTest::newRow("fn 1.2") << "fn 1.2 rev 3" << true;
    QTest::newRow("fn_v_1_2") << "xx fn_v_1_2" << true;
    QTest::newRow("upper case") << "FN 1.2" << false;
    QTest::newRow("1.1") << "fn 1.1" << false;
}

void TestServicePages::pureHelpers() {
    QFETCH(QString, version);
    QFETCH(bool, ffd12);
    QCOMPARE(Service::IsFNCompatibleToFFD12(version), ffd12);
}

QTEST_MAIN(TestServicePages)
#include "tst_service_pages.moc"
