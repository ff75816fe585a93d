// Correction receipts on the virtual register: the one-step build of its
// totals (checked before anything is made: the sign, the type, the payments
// against the sum, the tax system), the build after a begin with the tags of
// the founding document, the older one-sum build, and a correction receipt
// built item by item; each one a correction document of the archive.

#include "tests/vregister/ReceiptBench.h"

namespace {

constexpr int kCorrectionDocument = 31;

QStringList Build2(const QStringList& extra) {
    QStringList sets{"Summ1=100",         "Summ2=100",        "Summ3=0",           "Summ4=0",
                     "Summ5=0",           "Summ6=0",          "Summ7=16.67",       "Summ8=0",
                     "Summ9=0",           "Summ10=0",         "Summ11=0",          "Summ12=0",
                     "Summ17=0",          "Summ18=0",         "Summ19=0",          "Summ20=0",
                     "AddTaxesEnabled=0", "CorrectionType=0", "CalculationSign=1", "TaxType=1"};
    for (const QString& e : extra) {
        const QString name = e.section(QLatin1Char('='), 0, 0) + QLatin1Char('=');
        for (QString& s : sets)
            if (s.startsWith(name))
                s = e;
    }
    return sets;
}

// The lines of a document that name one of the tags.
QStringList TagLines(const QStringList& doc, const QList<int>& tags) {
    QStringList out;
    for (const QString& line : doc)
        for (int tag : tags)
            if (line.contains(QStringLiteral("(%1)").arg(tag)))
                out << line.trimmed();
    return out;
}

} // namespace

class TestVRegisterCorrection : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void build2_data();
    void build2();
    void withFoundingDocument();
    void begunTakesNoItems();
    void olderBuild();
    void itemByItem();
};

void TestVRegisterCorrection::build2_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("sets");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("operationType");
    QTest::newRow("income in cash") << QStringList{} << QStringList{} << 0 << "1";
    QTest::newRow("outcome, cashless and prepaid")
        << QStringList{} << QStringList{"CalculationSign=3", "Summ2=0", "Summ3=60", "Summ4=40"} << 0
        << "3";
    QTest::newRow("by order, USN")
        << QStringList{} << QStringList{"CorrectionType=1", "TaxType=2"} << 0 << "1";
    QTest::newRow("payments short of the sum")
        << QStringList{} << QStringList{"Summ2=99.99"} << int(RC::FnBadParameters) << "";
    QTest::newRow("nothing to correct")
        << QStringList{} << QStringList{"Summ1=0", "Summ2=0"} << int(RC::FnBadParameters) << "";
    QTest::newRow("return is no sign of a correction")
        << QStringList{} << QStringList{"CalculationSign=2"} << int(RC::BadParameters) << "";
    QTest::newRow("no such correction type")
        << QStringList{} << QStringList{"CorrectionType=2"} << int(RC::BadParameters) << "";
    QTest::newRow("a tax system not registered")
        << QStringList{} << QStringList{"TaxType=8"} << int(RC::FnTagMismatch) << "";
    QTest::newRow("two tax systems")
        << QStringList{} << QStringList{"TaxType=3"} << int(RC::FnTagMismatch) << "";
    QTest::newRow("a receipt open")
        << QStringList{"OpenCheck:CheckType=0"} << QStringList{} << int(RC::ReceiptOpen) << "";
    QTest::newRow("outcome of more cash than the drawer holds")
        << QStringList{} << QStringList{"CalculationSign=3"} << int(RC::NotEnoughCash) << "";
}

void TestVRegisterCorrection::build2() {
    QFETCH(QStringList, before);
    QFETCH(QStringList, sets);
    QFETCH(int, code);
    QFETCH(QString, operationType);
    TReceiptBench b;
    QCOMPARE(b.Steps(before), 0);
    const int last = b.LastDocument();
    QCOMPARE(b.Call("FNBuildCorrectionReceipt2", Build2(sets)), code);
    if (code) {
        QCOMPARE(b.LastDocument(), last);
        return;
    }
    const int number = b.drv.DocumentNumber();
    QCOMPARE(number, last + 1);
    QCOMPARE(b.drv.ReceiptNumber(), 1);
    QCOMPARE(b.Call("FNFindDocument", {"DocumentNumber=" + QString::number(number)}), 0);
    QCOMPARE(b.drv.DocumentType(), kCorrectionDocument);
    QCOMPARE(b.Get("OperationType"), operationType);
    QCOMPARE(b.Get("Summ1"), QStringLiteral("100.0000"));
    const QString type = sets.contains("CorrectionType=1") ? "1" : "0";
    QCOMPARE(TagLines(b.Document(number), {1173}), QStringList{"ТИП КОРРЕКЦИИ (1173): " + type});
    // The next receipt is free to open.
    QCOMPARE(b.Call("OpenCheck", {"CheckType=0"}), 0);
}

// The founding document's tags, sent between the begin and the build, are
// the document's, after the correction type, in the order sent.
void TestVRegisterCorrection::withFoundingDocument() {
    TReceiptBench b;
    QCOMPARE(
        b.Steps({"FNBeginCorrectionReceipt", "FNSendTag:TagNumber=1179;TagType=7;TagValueStr=ПР-15",
                 "FNSendTag:TagNumber=1178;TagType=6;TagValueDateTime=2024-02-29"}),
        0);
    // A bad tag is refused and leaves the receipt as it was.
    QCOMPARE(
        b.Call("FNSendTag", {"TagNumber=1179", "TagType=7", "TagValueStr=" + QString(33, '9')}),
        int(RC::FnTlvTooLarge));
    QCOMPARE(b.Call("FNBuildCorrectionReceipt2", Build2({"CorrectionType=1"})), 0);
    QCOMPARE(TagLines(b.Document(b.drv.DocumentNumber()), {1173, 1179, 1178}),
             QStringList({"ТИП КОРРЕКЦИИ (1173): 1", "НОМЕР ПРЕДПИСАНИЯ (1179): ПР-15",
                          "ДАТА КОРРЕКТИРУЕМОГО РАСЧЕТА (1178): 29.02.2024 00:00"}));
}

// A correction begun for the one-step build takes no items and no close; a
// cancel ends it.
void TestVRegisterCorrection::begunTakesNoItems() {
    TReceiptBench b;
    QCOMPARE(b.Call("FNBeginCorrectionReceipt"), 0);
    QCOMPARE(b.Call("FNBeginCorrectionReceipt"), int(RC::ReceiptOpen));
    QCOMPARE(b.Steps({kItem}), int(RC::WrongAction));
    QCOMPARE(b.Call("FNCloseCheckEx", {"Summ1=100", "TaxType=1"}), int(RC::WrongAction));
    const int last = b.LastDocument();
    QCOMPARE(b.Call("CancelCheck"), 0);
    QCOMPARE(b.LastDocument(), last);
    QCOMPARE(b.Steps({kItem}), 0);
}

// One sum in cash: an outcome needs the cash in the drawer.
void TestVRegisterCorrection::olderBuild() {
    TReceiptBench b;
    QCOMPARE(b.Call("FNBuildCorrectionReceipt", {"Summ1=50", "CheckType=3"}),
             int(RC::NotEnoughCash));
    QCOMPARE(b.Call("CashIncome", {"Summ1=50"}), 0);
    QCOMPARE(b.Call("FNBuildCorrectionReceipt", {"Summ1=50", "CheckType=3"}), 0);
    QCOMPARE(
        b.Call("FNFindDocument", {"DocumentNumber=" + QString::number(b.drv.DocumentNumber())}), 0);
    QCOMPARE(b.drv.DocumentType(), kCorrectionDocument);
    QCOMPARE(b.Get("OperationType"), QStringLiteral("3"));
    QCOMPARE(b.Get("Summ1"), QStringLiteral("50.0000"));
    QCOMPARE(b.Call("FNBuildCorrectionReceipt", {"Summ1=50", "CheckType=4"}),
             int(RC::BadParameters));
}

// The later formats' correction: opened as a correction, items, the
// correction data as tags, closed like a receipt.
void TestVRegisterCorrection::itemByItem() {
    TReceiptBench b;
    QCOMPARE(b.Steps({"FNOpenCheckCorrection:CheckType=0", kItem,
                      "FNSendTag:TagNumber=1173;TagType=0;TagValueInt=0",
                      "FNSendTag:TagNumber=1178;TagType=6;TagValueDateTime=2024-02-01",
                      "FNCloseCheckEx:Summ1=100;TaxType=1"}),
             0);
    const int number = b.drv.DocumentNumber();
    QCOMPARE(b.Call("FNFindDocument", {"DocumentNumber=" + QString::number(number)}), 0);
    QCOMPARE(b.drv.DocumentType(), kCorrectionDocument);
    QCOMPARE(TagLines(b.Document(number), {1173, 1178}),
             QStringList({"ТИП КОРРЕКЦИИ (1173): 0",
                          "ДАТА КОРРЕКТИРУЕМОГО РАСЧЕТА (1178): 01.02.2024 00:00"}));
}

QTEST_MAIN(TestVRegisterCorrection)
#include "tst_vregister_correction.moc"
