// The page "Чек коррекции (ФФД 1.05)": the v2 build's properties in order
// (sums, correction type, settlement sign, the tax system's bit), the build
// with its founding document (two tags between the begin and the build),
// the older build, the result lines, and a bad amount or a refused call that
// ends the handler.

#include "pages/receipts2/fmuFNOperation2.h"
#include "tests/support/PageTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>

namespace {

const char kFakeClass[] = "{TEST-FAKE-FNOPERATION2}";

// kResultLines are the memo lines the page must print from kBuilt's three outputs. Each label is
// padded to one column before ": ", so receipt number 4 reads " Номер чека              : 4". The
// v2 and v1 builds share these lines.
const FakeLedgra::Outputs kBuilt = {{PropertyId::ReceiptNumber, 4},
                                    {PropertyId::DocumentNumber, 17},
                                    {PropertyId::FiscalSign, 3925488123u}};
const QStringList kResultLines = {" Номер чека              : 4", " Номер ФД                : 17",
                                  " Фискальный признак      : 3925488123"};

// Looks the list up by object name and sets its position; the expected logs below are keyed to
// that index, not to the item text.
void Choose(QWidget& page, const char* list, int index) {
    Find<QComboBox>(page, list)->setCurrentIndex(index);
}

// The "Set" entries of one property.
QStringList SetsOf(const QStringList& log, const QString& name) {
    // The pattern is anchored and ends in "=", so a property whose name merely starts with name is
    // not matched. name goes into the pattern unescaped and must hold no regex metacharacters.
    return log.filter(QRegularExpression(QStringLiteral("^Set %1=").arg(name)));
}

} // namespace

class TestFNOperation2 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void buildV2_data();
    void buildV2();
    void buildWithFounding_data();
    void buildWithFounding();
    void buildV1();
    void badAmountEndsBeforeTheBuild();
    void refusedBuildWritesNothing();

private:
    TFakeDriver<> F{kFakeClass};
    // Made afresh in init and destroyed in cleanup before the fake is cleaned up, so no list
    // choice or field text carries from one test to the next.
    std::unique_ptr<TfmFNOperation2> FPage;
};

void TestFNOperation2::initTestCase() {
    F.Register();
}

void TestFNOperation2::init() {
    F.Init();
    FPage = std::make_unique<TfmFNOperation2>();
}

void TestFNOperation2::cleanup() {
    FPage.reset();
    F.Cleanup();
}

void TestFNOperation2::buildV2_data() {
    QTest::addColumn<int>("taxSystem");
    QTest::addColumn<int>("sign");
    QTest::addColumn<QStringList>("tail");
    // The expected TaxType is 1 shifted left by the tax list's index: index 0 gives 1, 3 gives 8
    // and 5 gives 32. Sign index 0 gives CalculationSign=1 and index 1 gives 3.
    QTest::newRow("general, income")
        << 0 << 0
        << QStringList{"Set AddTaxesEnabled=1", "Set CorrectionType=1", "Set CalculationSign=1",
                       "Set TaxType=1", "Call FNBuildCorrectionReceipt2"};
    QTest::newRow("ЕНВД, outcome")
        << 3 << 1
        << QStringList{"Set AddTaxesEnabled=1", "Set CorrectionType=1", "Set CalculationSign=3",
                       "Set TaxType=8", "Call FNBuildCorrectionReceipt2"};
    QTest::newRow("ПСН") << 5 << 0
                         << QStringList{"Set AddTaxesEnabled=1", "Set CorrectionType=1",
                                        "Set CalculationSign=1", "Set TaxType=32",
                                        "Call FNBuildCorrectionReceipt2"};
}

void TestFNOperation2::buildV2() {
    QFETCH(int, taxSystem);
    QFETCH(int, sign);
    QFETCH(QStringList, tail);
    Choose(*FPage, "cbTaxType", taxSystem);
    Choose(*FPage, "cbCalculationSign", sign);
    Choose(*FPage, "cbCorrectionType", 1);
    Find<QCheckBox>(*FPage, "chbAddTaxesEnabled")->setChecked(true);
    // Sums 13 to 16 are skipped. Each other field gets "n,5" with a comma, which the page must
    // read as n.5.
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 17, 18, 19, 20})
        Find<QLineEdit>(*FPage, qPrintable(QStringLiteral("edtSumm%1").arg(n)))
            ->setText(QString::number(n) + QStringLiteral(",5"));
    // The build answers code 0 with kBuilt's outputs, which are what the result memo is checked
    // against.
    F.Fake->Answer(MethodId::FNBuildCorrectionReceipt2, 0, kBuilt);
    Click(*FPage, "btnBuildCorrection2");

    QStringList expected;
    // Every sum is sent with four decimals, in ascending number order and before the tail's flags.
    // For example "3,5" becomes "Set Summ3=3.5000".
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 17, 18, 19, 20})
        expected << QStringLiteral("Set Summ%1=%1.5000").arg(n);
    // The whole log is compared, so any extra or reordered property fails the row.
    QCOMPARE(F.Fake->Log(), expected + tail);
    QCOMPARE(MemoLines(*FPage, "memResult"), kResultLines);
}

void TestFNOperation2::buildWithFounding_data() {
    QTest::addColumn<int>("correctionType");
    QTest::newRow("by itself") << 0;
    QTest::newRow("by order") << 1;
}

// Whatever the correction type: the begin, then 1179 and 1178, then the build.
void TestFNOperation2::buildWithFounding() {
    QFETCH(int, correctionType);
    // Index 0 or 1 must come through unchanged as CorrectionType 0 or 1, set exactly once.
    Choose(*FPage, "cbCorrectionType", correctionType);
    Find<QLineEdit>(*FPage, "edtFoundingNumber")->setText(QStringLiteral("ПР-15"));
    // A leap day, expected in the log in ISO form as TagValueDateTime.
    Find<QDateEdit>(*FPage, "dtpFoundingDate")->setDate(QDate(2024, 2, 29));
    Click(*FPage, "btnBuildWithFounding");
    const QStringList log = F.Fake->Log();
    // Calls holds method calls only; the property sets are checked separately in the log.
    QCOMPARE(F.Fake->Calls(), QStringList({"FNBeginCorrectionReceipt", "FNSendTag", "FNSendTag",
                                           "FNBuildCorrectionReceipt2"}));
    QCOMPARE(SetsOf(log, "TagNumber"), QStringList({"Set TagNumber=1179", "Set TagNumber=1178"}));
    QVERIFY(log.contains("Set TagValueStr=ПР-15"));
    QVERIFY(log.contains("Set TagValueDateTime=2024-02-29"));
    QCOMPARE(SetsOf(log, "CorrectionType"),
             QStringList{QStringLiteral("Set CorrectionType=%1").arg(correctionType)});
}

void TestFNOperation2::buildV1() {
    Choose(*FPage, "cbCalculationSign", 1);
    // The blank group separator is dropped and the comma is read as the decimal point, giving
    // 1234.5000.
    Find<QLineEdit>(*FPage, "edtSumm1")->setText(QStringLiteral("1 234,5"));
    F.Fake->Answer(MethodId::FNBuildCorrectionReceipt, 0, kBuilt);
    Click(*FPage, "btnBuildCorrection1");
    // Summ1 is the only sum that goes out. Sign index 1 becomes CheckType=3, the same number index
    // 1 gives CalculationSign in the v2 build.
    QCOMPARE(F.Fake->Log(), QStringList({"Set Summ1=1234.5000", "Set CheckType=3",
                                         "Call FNBuildCorrectionReceipt"}));
    QCOMPARE(MemoLines(*FPage, "memResult"), kResultLines);
}

// The amounts before the bad one stay set; the register is not asked.
void TestFNOperation2::badAmountEndsBeforeTheBuild() {
    Find<QLineEdit>(*FPage, "edtSumm3")->setText(QStringLiteral("сто"));
    Click(*FPage, "btnBuildCorrection2");
    // Empty fields count as zero, so Summ1 and Summ2 are set to 0.0000 before the unreadable third
    // amount stops the handler.
    QCOMPARE(F.Fake->Log(), QStringList({"Set Summ1=0.0000", "Set Summ2=0.0000"}));
    QCOMPARE(F.Shown.size(), 1);
    // The one message names the bad property in double quotes.
    QVERIFY(F.Shown[0].contains(QLatin1String("\"Summ3\"")));
}

void TestFNOperation2::refusedBuildWritesNothing() {
    // Stale text is put in first to show the memo is emptied even when the build never runs.
    Find<QPlainTextEdit>(*FPage, "memResult")->setPlainText(QStringLiteral("старое"));
    // The begin succeeds and the first tag gets a nonzero code.
    F.Fake->Answer(MethodId::FNBeginCorrectionReceipt, 0).Answer(MethodId::FNSendTag, 0x0B);
    Click(*FPage, "btnBuildWithFounding");
    // After the refusal, neither the second tag nor the build is called.
    QCOMPARE(F.Fake->Calls(), QStringList({"FNBeginCorrectionReceipt", "FNSendTag"}));
    QCOMPARE(MemoLines(*FPage, "memResult"), QStringList());
    // The refusal records no message in Shown.
    QVERIFY(F.Shown.isEmpty());
}

QTEST_MAIN(TestFNOperation2)
#include "tst_fnoperation2.moc"
