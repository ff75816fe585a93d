// Receipt attributes and correction receipts through the pages' own buttons
// against the embedded virtual register: a receipt with the customer's
// e-mail, a cashless payment structure, industry attributes of the receipt
// and of the item and a tag of the tag page, closed and found in the archive
// with those tags in the order sent; a tag the register refuses leaves the
// receipt as it was; a correction receipt with its founding document.

#include "driver/untDriver.h"
#include "pages/fn/fmuFN.h"
#include "pages/receipts/fmuFNOperation.h"
#include "pages/receipts2/fmuFNCheckAttributes.h"
#include "pages/receipts2/fmuFNOperation2.h"
#include "pages/receipts2/fmuFNTag.h"
#include "tests/support/PageTestSupport.h"
#include "tests/support/RegisteredRegister.h"
#include "tests/support/WidgetTestSupport.h"

#include <QComboBox>
#include <QDateEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const char kFakeClass[] = "{TEST-FAKE-RECEIPTS2-E2E}";
constexpr int kCorrectionDocument = 31;

void SetText(QWidget& page, const char* edit, const QString& text) {
    Find<QLineEdit>(page, edit)->setText(text);
}

// The value after "label" on a line of an output area.
QString After(const QStringList& lines, const QString& label) {
    for (const QString& line : lines)
        if (line.trimmed().startsWith(label))
            return line.mid(line.indexOf(label) + label.size()).trimmed();
    return QStringLiteral("<none: %1>").arg(label);
}

// The lines of an archived document that carry one of the tags.
QStringList TagLines(int number, const QList<int>& tags) {
    TDriver& d = Driver();
    d.SetRequestDocumentType(0);
    d.SetShowTagNumber(true);
    d.SetDocumentNumber(number);
    if (d.FNGetDocumentAsString() != 0)
        return {QStringLiteral("<no document %1>").arg(number)};
    QStringList out;
    for (const QString& line : d.StringForPrinting().split(QLatin1Char('\n')))
        for (int tag : tags)
            if (line.contains(QStringLiteral("(%1)").arg(tag)))
                out << line.trimmed();
    return out;
}
} // namespace

class TestReceipts2E2E : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void receiptWithAttributes();
    void correctionWithFoundingDocument();

private:
    void Registered();
    int Result() { return Driver().ResultCode(); }
    QTemporaryDir FConfig;
    TFakeDriver<FakeLedgra> F{kFakeClass};
};

void TestReceipts2E2E::initTestCase() {
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, FConfig.path());
    F.RegisterWithVirtualRegister();
}

void TestReceipts2E2E::init() {
    F.Init();
    F.UseVirtualRegister();
}

void TestReceipts2E2E::cleanup() {
    QVERIFY2(F.Shown.isEmpty(), qPrintable(F.Shown.join('\n')));
    F.Cleanup();
}

// A register registered for the general tax system, its shift opened on the
// FN page.
void TestReceipts2E2E::Registered() {
    QCOMPARE(RegisterTheRegister(), 0);
    TfmFN fn;
    Click(fn, "btnFNBeginOpenSession");
    Click(fn, "btnOpenSession");
    QCOMPARE(Result(), 0);
}

void TestReceipts2E2E::receiptWithAttributes() {
    Registered();
    TfmFNOperation op;
    TfmFNCheckAttributes attrs;
    TfmFNTag tags;

    Click(op, "btnOpenCheck");
    QCOMPARE(Result(), 0);
    SetText(op, "edtStringForPrinting", QStringLiteral("Лекарство"));
    SetText(op, "edtPrice", QStringLiteral("250"));
    Click(op, "btnFNOperation");
    QCOMPARE(Result(), 0);

    // The item's industry attribute: one structure on a register with the
    // cash-core commands, separate tags on another; either way bound to the
    // item.
    SetText(attrs, "edtFoivId", QStringLiteral("020"));
    Find<QDateEdit>(attrs, "dtpFoundingDate")->setDate(QDate(2024, 4, 1));
    SetText(attrs, "edtFoundingNumber", QStringLiteral("Р-77"));
    SetText(attrs, "edtIndustryValue", QStringLiteral("рецепт"));
    Click(attrs, "btnSendItemIndustry");
    QCOMPARE(Result(), 0);

    SetText(attrs, "edtCustomerEmail", QStringLiteral("buyer@example.com"));
    Click(attrs, "btnSendCustomerEmail");
    QCOMPARE(Result(), 0);
    SetText(attrs, "edtCashlessSum", QStringLiteral("250,00"));
    SetText(attrs, "edtCashlessMethod", QStringLiteral("1"));
    SetText(attrs, "edtCashlessIds", QStringLiteral("RRN 123456"));
    Click(attrs, "btnSendCashless");
    QCOMPARE(Result(), 0);
    Click(attrs, "btnSendReceiptIndustry");
    QCOMPARE(Result(), 0);

    // The tag page: the description chooses the type, then the tag goes.
    SetText(tags, "edtTagNumber", QStringLiteral("1192"));
    Click(tags, "btnGetTagDescription");
    QCOMPARE(Result(), 0);
    QCOMPARE(Find<QLineEdit>(tags, "edtTagDescription")->text(),
             QStringLiteral("Дополнительный реквизит чека (БСО)"));
    SetText(tags, "edtTagValueStr", QStringLiteral("ДОП-1"));
    Click(tags, "btnSendTag");
    QCOMPARE(Result(), 0);
    // Too long for the tag: refused, the receipt keeps what it had.
    SetText(tags, "edtTagValueStr", QString(17, QLatin1Char('X')));
    Click(tags, "btnSendTag");
    QCOMPARE(Result(), 0x10);

    SetText(op, "edtCash", QStringLiteral("0"));
    SetText(op, "edtElectronic", QStringLiteral("250"));
    Click(op, "btnFNCloseCheckEx");
    QCOMPARE(Result(), 0);
    const int number = After(MemoLines(op, "memResult"), "№ ФД :").toInt();
    QVERIFY(number > 2);

    const QStringList item = TagLines(number, {1260, 1262, 1263, 1264, 1265});
    QVERIFY2(item.contains("ИД. ФОИВ (1262): 020") &&
                 item.contains("ДАТА ДОК. ОСНОВАНИЯ (1263): 01.04.2024") &&
                 item.contains("НОМЕР ДОК. ОСНОВАНИЯ (1264): Р-77") &&
                 item.contains("ЗНАЧ. ОТРАСЛ. РЕКВ. (1265): рецепт"),
             qPrintable(item.join('\n')));
    QCOMPARE(
        TagLines(number, {1008, 1235, 1082, 1236, 1237, 1261, 1192}),
        QStringList({"ТЕЛ. ИЛИ ЭЛ. АДР. ПОКУПАТЕЛЯ (1008): buyer@example.com",
                     "СВЕДЕНИЯ О БЕЗНАЛ. ОПЛАТЕ (1235)", "СУММА БЕЗНАЛ. ОПЛАТЫ (1082): 25000",
                     "СПОСОБ БЕЗНАЛ. ОПЛАТЫ (1236): 1", "ИД. БЕЗНАЛ. ОПЛАТЫ (1237): RRN 123456",
                     "ОТРАСЛ. РЕКВ. ЧЕКА (1261)", "ДОП. РЕКВИЗИТ ЧЕКА (1192): ДОП-1"}));
}

void TestReceipts2E2E::correctionWithFoundingDocument() {
    Registered();
    TfmFNOperation2 page;
    Find<QComboBox>(page, "cbCorrectionType")->setCurrentIndex(1);
    SetText(page, "edtSumm1", QStringLiteral("120"));
    SetText(page, "edtSumm3", QStringLiteral("120"));
    SetText(page, "edtSumm7", QStringLiteral("20"));
    SetText(page, "edtFoundingNumber", QStringLiteral("ПР-2024/15"));
    Find<QDateEdit>(page, "dtpFoundingDate")->setDate(QDate(2024, 5, 6));
    Click(page, "btnBuildWithFounding");
    QCOMPARE(Result(), 0);
    const QStringList lines = MemoLines(page, "memResult");
    const int number = After(lines, "Номер ФД").mid(1).trimmed().toInt();
    QCOMPARE(After(lines, "Номер чека"), QStringLiteral(": 1"));

    TDriver& d = Driver();
    d.SetDocumentNumber(number);
    QCOMPARE(d.FNFindDocument(), 0);
    QCOMPARE(d.DocumentType(), kCorrectionDocument);
    QCOMPARE(TagLines(number, {1173, 1179, 1178, 1081, 1102}),
             QStringList({"БЕЗНАЛИЧНЫМИ (1081): 120.00", "СУММА НДС 20% (1102): 20.00",
                          "ТИП КОРРЕКЦИИ (1173): 1", "НОМЕР ПРЕДПИСАНИЯ (1179): ПР-2024/15",
                          "ДАТА КОРРЕКТИРУЕМОГО РАСЧЕТА (1178): 06.05.2024 00:00"}));
}

QTEST_MAIN(TestReceipts2E2E)
#include "tst_receipts2_e2e.moc"
