// The page "Фискализация ФН": the form rules, registration and
// re-registration with their confirmation, input checks, table writes and
// time-out, and the read-back into the page, against a scripted driver.

#include "common/RunHandler.h"
#include "driver/ComponentFactory.h"
#include "driver/untDriver.h"
#include "ledgra/LedgraComponent.h"
#include "pages/fn/fmuFNFiscalization.h"
#include "tests/support/PageTestSupport.h"
#include "tests/support/ReportLines.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>
#include <map>

namespace {

// Class id under which TFakeDriver registers FiscalFake in place of the real component.
const char kFakeClass[] = "{TEST-FAKE-FNFISCAL}";

// Answers model parameters by number and table cells by (table, field), as a
// register does; the rest comes from FakeLedgra's script.
class FiscalFake : public FakeLedgra {
public:
    // 32: model (not of type 2); 72: the FN table; 75: the automat's table.
    std::map<int, QVariant> Params{{32, 0}, {72, 24}, {75, 20}};
    // Keyed by table and field only, so the row number never changes the answer; table 17 field 17
    // starts answered with 4.
    std::map<std::pair<int, int>, QVariant> Cells{{{17, 17}, 4}};
    // A write to a listed (table, field) answers with the mapped error code instead of succeeding.
    std::map<std::pair<int, int>, int> FailingWrites;
    // Runs before any answer is chosen, so a hook sees the properties exactly as the page set them
    // for this call.
    std::function<void(MethodId)> OnInvoke;

    // Picks the cell from the current TableNumber and FieldNumber, queues an answer for the three
    // intercepted methods, then always hands the call on to FakeLedgra::Invoke.
    int Invoke(MethodId id) override {
        if (OnInvoke)
            OnInvoke(id);
        const std::pair<int, int> cell{Get(PropertyId::TableNumber).toInt(),
                                       Get(PropertyId::FieldNumber).toInt()};
        if (id == MethodId::ReadModelParamValue) {
            // Params.at throws for a parameter number not listed in Params.
            Answer(id, 0,
                   {{PropertyId::ModelParamValue,
                     Params.at(Get(PropertyId::ModelParamNumber).toInt())}});
        } else if (id == MethodId::ReadTable) {
            const QVariant v = Cells.count(cell) ? Cells.at(cell) : QVariant(0);
            // A cell missing from Cells answers code 51 with 0 and "0"; a listed cell answers 0
            // with its value as both integer and string.
            Answer(id, Cells.count(cell) ? 0 : 51,
                   {{PropertyId::ValueOfFieldInteger, v.toInt()},
                    {PropertyId::ValueOfFieldString, v.toString()}});
        } else if (id == MethodId::WriteTable && FailingWrites.count(cell)) {
            Answer(id, FailingWrites.at(cell));
        }
        return FakeLedgra::Invoke(id);
    }
};

// The FN pages' columns: flags indented under their heading.
QString Separator() {
    return ReportLines::ReportSeparator();
}

// Label and value in the FN pages' column layout, the label padded to 24 by default.
QString L(const QString& label, const QString& value, int width = 24) {
    return ReportLines::ReportLine(label, value, width);
}

// Flags are indented two spaces under their heading and padded to 40.
QString B(const QString& label, bool flag) {
    return ReportLines::ReportFlag(QStringLiteral("  ") + label, flag, 40);
}

} // namespace

class TestFNFiscalization : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void taxBoxesMakeTaxType();
    void restoredBoxesMakeCodes();
    void automaticModeRules();
    void innLengthFollowsType();
    void timeZoneHint();
    void reasonCodeToStr_data();
    void reasonCodeToStr();
    void registration();
    void registrationTimeout_data();
    void registrationTimeout();
    void reregistration();
    void innLengthChecked_data();
    void innLengthChecked();
    void osuConfirmation_data();
    void osuConfirmation();
    void badReasonMask();
    void failedTableWriteStops();
    void readBack();
    void readBackByNumberBadNumber();
    void tlvAsHex();
    void registrationDocumentAsText();
    void refusedDocumentShowsNothing_data();
    void refusedDocumentShowsNothing();
    void reasonCodesButton_data();
    void reasonCodesButton();

private:
    // A missing widget name aborts the binary, since every later check on that widget would be
    // meaningless.
    template <typename T> T* Find(const char* name) {
        auto* w = FPage->findChild<T*>(QLatin1String(name));
        if (!w)
            qFatal("no %s", name);
        return w;
    }
    void Click(const char* button) { Find<QPushButton>(button)->click(); }
    QStringList Lines() {
        const QString text = Find<QPlainTextEdit>("Memo")->toPlainText();
        // An empty memo gives an empty list; splitting an empty QString would give one empty line
        // instead.
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }
    // One fake driver serves every test; init and cleanup reset it around each one.
    TFakeDriver<FiscalFake> F{kFakeClass};
    std::unique_ptr<TfmFNFiscalization> FPage;
    // Holds each confirmation as caption then text, so value(0) is the caption and value(1) the
    // text of the first question.
    QStringList FAsked;
    // Answer the page's Confirm hook returns; osuConfirmation sets it to false to see that a
    // declined question stops the action.
    bool FAnswer = true;
};

void TestFNFiscalization::initTestCase() {
    // Russian formatting is expected by the read-back, e.g. the date 01.02.2025.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    F.RegisterWithVirtualRegister();
}

// A new page per test and a Confirm hook that records instead of showing a dialog; FAnswer is
// reset to true so each test starts with confirmations accepted.
void TestFNFiscalization::init() {
    F.Init();
    FAsked.clear();
    FAnswer = true;
    FPage = std::make_unique<TfmFNFiscalization>();
    FPage->Confirm = [this](const QString& caption, const QString& text) {
        FAsked << caption << text;
        return FAnswer;
    };
}

// The page is destroyed before the fake driver is cleaned up.
void TestFNFiscalization::cleanup() {
    FPage.reset();
    F.Cleanup();
}

// The tax boxes are bits in ОСН…Патент order, so ОСН (1) plus Патент (32) gives 33.
void TestFNFiscalization::taxBoxesMakeTaxType() {
    Find<QCheckBox>("chbTaxOSN")->click();
    Find<QCheckBox>("chbTaxPSN")->click();
    QCOMPARE(Find<QLineEdit>("edtTaxType")->text(), QStringLiteral("33"));
}

// Saved settings check the boxes without a click; once the page shows, the
// codes it sends follow the boxes.
void TestFNFiscalization::restoredBoxesMakeCodes() {
    // setChecked without click leaves the code fields at their initial value until the page is
    // shown.
    Find<QCheckBox>("chbTaxOSN")->setChecked(true);
    Find<QCheckBox>("chbWorkMode1")->setChecked(true);
    Find<QCheckBox>("chbWorkModeEx0")->setChecked(true);
    QCOMPARE(Find<QLineEdit>("edtTaxType")->text(), QStringLiteral("0"));
    FPage->show();
    // After show the codes follow the boxes: ОСН gives 1, the second work-mode box gives 2, the
    // first extended box gives 1.
    QCOMPARE(Find<QLineEdit>("edtTaxType")->text(), QStringLiteral("1"));
    QCOMPARE(Find<QLineEdit>("edtWorkMode")->text(), QStringLiteral("2"));
    QCOMPARE(Find<QLineEdit>("edtWorkModeEx")->text(), QStringLiteral("1"));
}

// The automat number stays disabled until the automatic mode is chosen; after these clicks the
// zone choice is cleared to -1 and the tooltip asks for a zone.
void TestFNFiscalization::automaticModeRules() {
    auto* zone = Find<QComboBox>("cbTimeZone");
    zone->setCurrentIndex(3);
    QVERIFY(!Find<QLineEdit>("edtAutomatNumber")->isEnabled());
    Find<QCheckBox>("chbWorkMode2")->click();
    Find<QCheckBox>("chbWorkModeEx1")->click();
    // The third work-mode box is bit 2, giving 4; the second extended box is bit 1, giving 2.
    QCOMPARE(Find<QLineEdit>("edtWorkMode")->text(), QStringLiteral("4"));
    QCOMPARE(Find<QLineEdit>("edtWorkModeEx")->text(), QStringLiteral("2"));
    QVERIFY(Find<QLineEdit>("edtAutomatNumber")->isEnabled());
    QCOMPARE(zone->currentIndex(), -1);
    QCOMPARE(zone->toolTip(), QStringLiteral("Выберите часовой пояс, если необходимо"));
}

// INN type index 0 allows 12 characters, index 1 allows 10.
void TestFNFiscalization::innLengthFollowsType() {
    QCOMPARE(Find<QLineEdit>("edtINN")->maxLength(), 12);
    Find<QComboBox>("cbINNType")->setCurrentIndex(1);
    QCOMPARE(Find<QLineEdit>("edtINN")->maxLength(), 10);
}

void TestFNFiscalization::timeZoneHint() {
    Find<QComboBox>("cbTimeZone")->setCurrentIndex(0);
    // Combo index 0 is zone 1; the tooltip breaks the line with "\r\n", while TimeZoneHint itself
    // joins the parts with ": ".
    QCOMPARE(Find<QComboBox>("cbTimeZone")->toolTip(),
             QStringLiteral("1-я часовая зона (МСК-1, московское время минус 1 час, "
                            "UTC+2):\r\nКалининградская область"));
    QCOMPARE(TfmFNFiscalization::TimeZoneHint(11),
             QStringLiteral("11-я часовая зона (МСК+9, московское время плюс 9 часов, UTC+12): "
                            "Камчатский край и Чукотский автономный округ"));
}

void TestFNFiscalization::reasonCodeToStr_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    // Code 0 maps to an empty string and any unlisted code, such as 5, to "Неизвестный код".
    QTest::newRow("0") << 0 << QString();
    QTest::newRow("1") << 1 << "Замена ФН";
    QTest::newRow("4") << 4 << "Изменение настроек ККТ";
    QTest::newRow("5") << 5 << "Неизвестный код";
}

void TestFNFiscalization::reasonCodeToStr() {
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(TfmFNFiscalization::ReasonCodeToStr(code), text);
}

// Zone index 1 must be chosen again after each box click, because those clicks can clear the zone
// choice.
void TestFNFiscalization::registration() {
    Find<QComboBox>("cbTimeZone")->setCurrentIndex(1);
    // The RNM is typed with spaces around it; the log must show it trimmed.
    Find<QLineEdit>("edtRNM")->setText(QStringLiteral(" 0000000001012345 "));
    Find<QCheckBox>("chbTaxOSN")->click();
    Find<QCheckBox>("chbWorkModeEx0")->click(); // clears the zone choice
    Find<QComboBox>("cbTimeZone")->setCurrentIndex(1);
    Find<QCheckBox>("chbWorkMode2")->click();
    Find<QComboBox>("cbTimeZone")->setCurrentIndex(1);
    Find<QLineEdit>("edtAutomatNumber")->setText(QStringLiteral("A-17"));
    // The reason mask exceeds int range: 2147483649 − 2³² = −2147483647, which is the integer
    // expected in the log.
    Find<QLineEdit>("edtReasonCodesEx")->setText(QStringLiteral("2147483649"));
    // The timeout is preset to 30000 so it is not raised during the build.
    F.Fake->Preset(PropertyId::Timeout, 30000);
    F.Fake->Answer(
        MethodId::FNBuildRegistrationReport, 0,
        {{PropertyId::DocumentNumber, 1}, {PropertyId::FiscalSign, quint32(3000000000u)}});
    Click("btnFNBuildRegistrationReport");
    // Neither a message nor a confirmation may appear for a valid form.
    QCOMPARE(F.Shown, QStringList());
    QVERIFY(FAsked.isEmpty());
    const QStringList log = F.Fake->Log();
    const auto at = [&](const QString& entry) { return log.indexOf(entry); };
    // The zone is written first, to table 17, row 1, field 66.
    QCOMPARE(log.mid(0, 5),
             QStringList({"Set TableNumber=17", "Set RowNumber=1", "Set FieldNumber=66",
                          "Set ValueOfFieldInteger=2", "Call WriteTable"}));
    // INN was not typed here, so the value checked is what edtINN starts with.
    for (const char* entry :
         {"Set INN=123456789012", "Set KKTRegistrationNumber=0000000001012345", "Set TaxType=1",
          "Set WorkMode=4", "Set ValueOfFieldString=A-17", "Set ValueOfFieldInteger=1",
          "Set ValueOfFieldInteger=-2147483647", "Call FNBuildRegistrationReport"})
        QVERIFY2(at(QString::fromUtf8(entry)) > 0, entry);
    // The automat number is written before the extended byte; only its log order is checked.
    QVERIFY(at("Set ValueOfFieldString=A-17") < at("Set ValueOfFieldInteger=1"));
    QVERIFY(!log.contains(QStringLiteral("Set RegistrationReasonCode=1")));
    // The fiscal sign 3000000000 is above int range and must print unsigned.
    QCOMPARE(Lines(), QStringList({" Сформировать отчет о регистрации ККТ", Separator(),
                                   L("Номер ФД", "1"), L("Фискальный признак", "3000000000")}));
    // The extended byte and the reasons go to the FN table (24), row 1.
    const int ex = at("Set ValueOfFieldInteger=1");
    QCOMPARE(log.mid(ex - 3, 3),
             QStringList({"Set TableNumber=24", "Set RowNumber=1", "Set FieldNumber=21"}));
}

void TestFNFiscalization::registrationTimeout_data() {
    QTest::addColumn<int>("timeout");
    QTest::addColumn<int>("during");
    QTest::addColumn<int>("code");
    // A timeout under 10000 is raised to 10000 only for the build call, and restored afterwards
    // even when the build fails with code 80.
    QTest::newRow("30000 kept") << 30000 << 30000 << 0;
    QTest::newRow("5000 raised") << 5000 << 10000 << 0;
    QTest::newRow("5000 raised, build fails") << 5000 << 10000 << 80;
}

void TestFNFiscalization::registrationTimeout() {
    QFETCH(int, timeout);
    QFETCH(int, during);
    QFETCH(int, code);
    F.Fake->Preset(PropertyId::Timeout, timeout);
    int seen = -1;
    // Captures the timeout at the moment of the build call, which the later check compares with
    // during.
    F.Fake->OnInvoke = [&](MethodId id) {
        if (id == MethodId::FNBuildRegistrationReport)
            seen = F.Fake->Get(PropertyId::Timeout).toInt();
    };
    F.Fake->Answer(MethodId::FNBuildRegistrationReport, code);
    Click("btnFNBuildRegistrationReport");
    QCOMPARE(seen, during);
    QCOMPARE(F.Fake->Get(PropertyId::Timeout).toInt(), timeout);
    // A successful build prints the heading, separator, document number and fiscal sign; a failure
    // leaves two lines.
    QCOMPARE(Lines().size(), code == 0 ? 4 : 2);
}

// Reason index 2 is sent as code 3, and the fourth extended box, bit 3, as 8.
void TestFNFiscalization::reregistration() {
    Find<QComboBox>("cbTimeZone")->setCurrentIndex(4);
    Find<QComboBox>("cbReasonCode")->setCurrentIndex(2);
    Find<QCheckBox>("chbWorkModeEx3")->click();
    Find<QLineEdit>("edtReasonCodesEx")->setText(QStringLiteral("6"));
    F.Fake->Answer(MethodId::FNBuildReregistrationReport, 0, {{PropertyId::DocumentNumber, 5}});
    Click("btnFNBuildReregistrationReport");
    const QStringList log = F.Fake->Log();
    // Re-registration never writes the time zone to field 66.
    QVERIFY(!log.contains(QStringLiteral("Set FieldNumber=66")));
    QVERIFY(log.indexOf(QStringLiteral("Set RegistrationReasonCode=3")) <
            log.indexOf(QStringLiteral("Set INN=123456789012")));
    const int ex = log.indexOf(QStringLiteral("Set ValueOfFieldInteger=8"));
    // Here the extended byte and the reason mask go to table 18, fields 21 and 22.
    QCOMPARE(log.mid(ex - 3, 3),
             QStringList({"Set TableNumber=18", "Set RowNumber=1", "Set FieldNumber=21"}));
    const int reasons = log.indexOf(QStringLiteral("Set ValueOfFieldInteger=6"));
    QCOMPARE(log.mid(reasons - 3, 3),
             QStringList({"Set TableNumber=18", "Set RowNumber=1", "Set FieldNumber=22"}));
    QCOMPARE(F.Fake->Calls().last(), QStringLiteral("FNBuildReregistrationReport"));
    QCOMPARE(Lines().first(), QStringLiteral(" Сформировать отчет о перерегистрации"));
}

void TestFNFiscalization::innLengthChecked_data() {
    QTest::addColumn<QString>("inn");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("message");
    // INN type 0 needs 12 digits and type 1 needs 10; both report buttons refuse with the same
    // message and call nothing on the driver.
    QTest::newRow("10 digits as ИП") << "7701234567" << 0 << "Длина ИНН должна быть 12 символов";
    QTest::newRow("9 digits as ЮЛ") << "770123456" << 1 << "Длина ИНН должна быть 10 символов";
}

void TestFNFiscalization::innLengthChecked() {
    QFETCH(QString, inn);
    QFETCH(int, type);
    QFETCH(QString, message);
    Find<QComboBox>("cbINNType")->setCurrentIndex(type);
    Find<QLineEdit>("edtINN")->setText(inn);
    Find<QComboBox>("cbTimeZone")->setCurrentIndex(0);
    for (const char* button : {"btnFNBuildRegistrationReport", "btnFNBuildReregistrationReport"}) {
        F.Shown.clear();
        Click(button);
        QCOMPARE(F.Shown, QStringList{message});
    }
    QCOMPARE(F.Fake->Calls(), QStringList());
    F.Shown.clear();
}

void TestFNFiscalization::osuConfirmation_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("asked");
    const QString firmware = QStringLiteral(
        "Текущая прошивка ККТ \r\nне поддерживает следующие параметры: \r\n ККТ в обществ. "
        "питании,\r\n Опт. торговля с организациями и ИП,\r\n ККТ с торговым "
        "автоматом.\r\nПродолжить в любом случае?");
    // Codes 55 and 51 from FNGetOSUSupportStatus lead to the firmware warning; code 0 with status
    // 255 to the missing-OSU warning; status 1 asks nothing.
    QTest::newRow("public catering, code 55") << "chbWorkMode6" << 55 << 0 << true;
    QTest::newRow("wholesale, code 51") << "chbWorkMode7" << 51 << 0 << true;
    QTest::newRow("automat, FN without OSU") << "chbWorkModeEx7" << 0 << 255 << true;
    QTest::newRow("automat, OSU active") << "chbWorkModeEx7" << 0 << 1 << false;
}

void TestFNFiscalization::osuConfirmation() {
    QFETCH(QString, box);
    QFETCH(int, code);
    QFETCH(int, status);
    QFETCH(bool, asked);
    Find<QCheckBox>(box.toLatin1().constData())->click();
    Find<QPlainTextEdit>("Memo")->setPlainText(QStringLiteral("old"));
    F.Fake->DefaultAnswer(MethodId::FNGetOSUSupportStatus, code,
                          {{PropertyId::FNOSUSupportStatus, status}});
    // Every question is declined, so an asked case must stop after the OSU query and leave the
    // memo as it was.
    FAnswer = false;
    for (const char* button : {"btnFNBeginRegistrationReport", "btnFNBuildRegistrationReport",
                               "btnFNBuildReregistrationReport"}) {
        // The log is cleared per button so Calls shows only what that one click did.
        F.Fake->ClearLog();
        FAsked.clear();
        Click(button);
        if (asked) {
            QCOMPARE(FAsked.value(0), QStringLiteral("Внимание"));
            QVERIFY(
                FAsked.value(1).startsWith(code ? QStringLiteral("Текущая прошивка ККТ \r\n")
                                                : QStringLiteral("ФН не поддерживает ОСУ.\r\n")));
            QCOMPARE(F.Fake->Calls(), QStringList({"FNGetOSUSupportStatus"}));
            QCOMPARE(Lines(), QStringList({"old"}));
        } else {
            QVERIFY(FAsked.isEmpty());
            // When nothing is asked, the click must go on past the OSU query.
            QVERIFY(F.Fake->Calls().size() > 1);
        }
    }
}

// A non-integer mask stops the build before any report call, with the text quoted in the message.
void TestFNFiscalization::badReasonMask() {
    Find<QLineEdit>("edtReasonCodesEx")->setText(QStringLiteral("1.5"));
    Click("btnFNBuildRegistrationReport");
    QCOMPARE(F.Shown, QStringList({"\"1.5\" не является целым числом"}));
    F.Shown.clear();
    QCOMPARE(F.Fake->CallCount(MethodId::FNBuildRegistrationReport), 0);
    // The dialog's own conversion says the same before it opens.
    Click("btnReasonCodes");
    QCOMPARE(F.Shown.size(), 1);
    F.Shown.clear();
}

void TestFNFiscalization::failedTableWriteStops() {
    // Failing the first extended write (table 24, field 21) must stop everything after it: the
    // reason write, the timeout raise and the build, and the button must be usable again.
    F.Fake->FailingWrites[{24, 21}] = 51;
    F.Fake->Preset(PropertyId::Timeout, 5000);
    Click("btnFNBuildRegistrationReport");
    QCOMPARE(F.Fake->CallCount(MethodId::FNBuildRegistrationReport), 0);
    QVERIFY(!F.Fake->Log().contains(QStringLiteral("Set FieldNumber=22")));
    QVERIFY(!F.Fake->Log().contains(QStringLiteral("Set Timeout=10000")));
    QVERIFY(Find<QPushButton>("btnFNBuildRegistrationReport")->isEnabled());
}

void TestFNFiscalization::readBack() {
    // The OFD INN comes from cell (24, 12) because the result's INNOFD is empty; the extended
    // flags come from cell (24, 21), 130, not from WorkModeEx 0.
    F.Fake->Cells[{24, 12}] = QStringLiteral("7704211201");
    F.Fake->Cells[{24, 21}] = 130;
    F.Fake->Answer(MethodId::FNGetFiscalizationResult, 0,
                   {{PropertyId::INN, QStringLiteral("7701234567  ")},
                    {PropertyId::INNOFD, QString()},
                    {PropertyId::KKTRegistrationNumber, QStringLiteral("0000000001012345 ")},
                    {PropertyId::TaxType, 33},
                    {PropertyId::WorkMode, 0x44},
                    {PropertyId::WorkModeEx, 0},
                    {PropertyId::Date, QDateTime(QDate(2025, 2, 1), QTime(0, 0))},
                    {PropertyId::Time, QDateTime(QDate(1899, 12, 30), QTime(9, 5, 7))},
                    {PropertyId::RegistrationReasonCode, 0},
                    {PropertyId::RegistrationReasonCodeEx, 2},
                    {PropertyId::DocumentNumber, 1},
                    {PropertyId::FiscalSign, quint32(77)}});
    Click("btnFNGetFiscalizationResult");
    QCOMPARE(F.Shown, QStringList());
    const QStringList expected{" Запрос итогов фискализации ФН",
                               Separator(),
                               L("ИНН", "7701234567  "),
                               L("ИНН ОФД", "7704211201"),
                               L("Рег. номер ККТ", "0000000001012345 "),
                               L("Код сист. налогообложения", "33"),
                               B("ОСН", true),
                               B("УСН доход", false),
                               B("УСН доход минус расход", false),
                               B("ЕНВД", false),
                               B("ЕСХН", false),
                               B("Патент", true),
                               L("Режим работы", "68"),
                               B("Шифрование", false),
                               B("Автономный режим", false),
                               B("Автоматический режим", true),
                               B("Применение в сфере услуг", false),
                               B("Режим БСО", false),
                               B("Применение в Интернет", false),
                               B("ККТ в общественном питании", true),
                               B("Оптовая торговля с организациями и ИП", false),
                               L("Расширенные признаки работы ККТ", "130"),
                               B("Продажа подакцизного товара", false),
                               B("Признак проведения азартных игр", true),
                               B("Признак проведения лотереи", false),
                               B("Признак установки принтера в автомате", false),
                               B("Признак торговли маркиров. товарами (1.2)", false),
                               B("Признак ломбардной деятельности (1.2)", false),
                               B("Признак страховой деятельности (1.2)", false),
                               B("ККТ с торговым автоматом (1.2)", true),
                               L("Дата", "01.02.2025"),
                               L("Время", "09:05:07"),
                               L("Код причины перерегистрации", "0, "),
                               L("Код причины изменения сведений о ККТ", "2"),
                               B("Замена оператора фискальных данных", true),
                               L("Номер ФД", "1"),
                               L("Фискальный признак", "77")};
    QCOMPARE(Lines(), expected);
    // The page now holds what was registered.
    QCOMPARE(Find<QLineEdit>("edtINN")->text(), QStringLiteral("7701234567  "));
    QCOMPARE(Find<QLineEdit>("edtRNM")->text(), QStringLiteral("0000000001012345"));
    QCOMPARE(Find<QLineEdit>("edtTaxType")->text(), QStringLiteral("33"));
    QCOMPARE(Find<QLineEdit>("edtWorkMode")->text(), QStringLiteral("68"));
    QCOMPARE(Find<QLineEdit>("edtWorkModeEx")->text(), QStringLiteral("130"));
    QVERIFY(Find<QCheckBox>("chbTaxPSN")->isChecked());
    QVERIFY(Find<QCheckBox>("chbWorkMode6")->isChecked());
    QVERIFY(Find<QCheckBox>("chbWorkModeEx7")->isChecked());
    QVERIFY(!Find<QCheckBox>("chbWorkModeEx0")->isChecked());
}

void TestFNFiscalization::readBackByNumberBadNumber() {
    // A non-integer registration number stops before any driver call.
    Find<QLineEdit>("edtRegistrationNumber")->setText(QStringLiteral("x"));
    Click("btnFNGetFiscalizationResultByNumber");
    QCOMPARE(F.Shown, QStringList({"\"x\" не является целым числом"}));
    F.Shown.clear();
    QCOMPARE(F.Fake->Calls(), QStringList());
}

void TestFNFiscalization::tlvAsHex() {
    Find<QLineEdit>("edtTagNumber")->setText(QStringLiteral("1018"));
    F.Fake->Answer(MethodId::FNRequestRegistrationTLV, 0,
                   {{PropertyId::TLVData, QString::fromLatin1("\xFA\x03\x0A\x00", 4)}});
    Click("btnFNRequestRegistrationTLV");
    // Only the tag and a registration number of 1 are set before the request.
    QCOMPARE(F.Fake->Log(), QStringList({"Set TagNumber=1018", "Set RegistrationNumber=1",
                                         "Call FNRequestRegistrationTLV"}));
    QCOMPARE(Lines(), QStringList({"FA 03 0A 00"}));
}

// The registration with the number typed, asked as a registration (type 1),
// with tag numbers; its text replaces the output.
void TestFNFiscalization::registrationDocumentAsText() {
    Find<QLineEdit>("edtRegistrationNumber")->setText(QStringLiteral("2"));
    Find<QPlainTextEdit>("Memo")->setPlainText(QStringLiteral("before"));
    F.Fake->Answer(
        MethodId::FNGetDocumentAsString, 0,
        {{PropertyId::StringForPrinting,
          QStringLiteral("ОТЧЕТ ОБ ИЗМ. ПАРАМЕТРОВ РЕГИСТРАЦИИ\nИНН(1018): 1234567894")}});
    Click("btnFNGetDocumentAsString");
    QCOMPARE(F.Fake->Log(),
             QStringList({"Set RequestDocumentType=1", "Set ShowTagNumber=1",
                          "Set RegistrationNumber=2", "Call FNGetDocumentAsString"}));
    QCOMPARE(Lines(),
             QStringList({"ОТЧЕТ ОБ ИЗМ. ПАРАМЕТРОВ РЕГИСТРАЦИИ", "ИНН(1018): 1234567894"}));
}

// A refused request must not show what an earlier call left in the property.
void TestFNFiscalization::refusedDocumentShowsNothing_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("method");
    QTest::addColumn<int>("property");
    QTest::newRow("document as text")
        << "btnFNGetDocumentAsString" << int(MethodId::FNGetDocumentAsString)
        << int(PropertyId::StringForPrinting);
    QTest::newRow("tag as TLV") << "btnFNRequestRegistrationTLV"
                                << int(MethodId::FNRequestRegistrationTLV)
                                << int(PropertyId::TLVData);
}

void TestFNFiscalization::refusedDocumentShowsNothing() {
    QFETCH(QString, button);
    QFETCH(int, method);
    QFETCH(int, property);
    Find<QPlainTextEdit>("Memo")->setPlainText(QStringLiteral("before"));
    // A stale value is left in the property and the request refused with code 8; the memo must end
    // empty, showing neither the stale value nor its old text.
    F.Fake->Set(PropertyId(property), QStringLiteral("stale"));
    F.Fake->Answer(MethodId(method), 8);
    Click(button.toLatin1().constData());
    QCOMPARE(Lines(), QStringList());
}

void TestFNFiscalization::reasonCodesButton_data() {
    QTest::addColumn<bool>("ok");
    QTest::newRow("OK") << true;
    QTest::newRow("closed") << false;
}

void TestFNFiscalization::reasonCodesButton() {
    QFETCH(bool, ok);
    QString given;
    // The hook gets the field's current text; an accepted dialog replaces the field with its
    // result, a closed one leaves "3".
    FPage->EditReasonCodes = [&](const QString& text) -> std::optional<QString> {
        given = text;
        if (ok)
            return QStringLiteral("2147483648");
        return std::nullopt;
    };
    Find<QLineEdit>("edtReasonCodesEx")->setText(QStringLiteral("3"));
    Click("btnReasonCodes");
    QCOMPARE(given, QStringLiteral("3"));
    QCOMPARE(Find<QLineEdit>("edtReasonCodesEx")->text(),
             ok ? QStringLiteral("2147483648") : QStringLiteral("3"));
}

// QTEST_MAIN is used because the page needs a widget application.
QTEST_MAIN(TestFNFiscalization)
#include "tst_fnfiscalization.moc"
