// The receipt database on the embedded virtual register: every document the
// register prints through the component is kept; the pages find one by its
// number, list the receipts of a shift, and print them again on the tape.
// Another component object (another program) reads the same files.

#include "driver/ResultCodes.h"
#include "driver/untDriver.h"
#include "ledgra/LedgraComponent.h"
#include "pages/db/fmuDB.h"
#include "pages/db/fmuDBSession.h"
#include "tests/support/PageTestSupport.h"
#include "tests/support/RegisteredRegister.h"
#include "vregister/VirtualRegister.h"

#include <QMessageBox>

namespace {

const char kFakeClass[] = "{TEST-FAKE-DB-E2E}";

QString Tape() {
    return VR::Shared(VR::DefaultRegisterPath())->Service(QStringLiteral("tape 400")).text;
}

void ClearTape() {
    VR::Shared(VR::DefaultRegisterPath())->Service(QStringLiteral("clear-tape"));
}

// A receipt of one sale paid in cash; its document number.
int Sell(TDriver& d, const char* price, const QString& name) {
    d.SetPrice(*Currency::Parse(QString::fromLatin1(price)));
    d.SetQuantity(1);
    d.SetDepartment(1);
    d.SetStringForPrinting(name);
    if (d.Sale() != 0)
        return -1;
    d.SetSumm1(*Currency::Parse(QString::fromLatin1(price)));
    d.SetStringForPrinting(QString());
    if (d.CloseCheck() != 0)
        return -1;
    return d.DocumentNumber();
}

} // namespace

class TestDBE2E : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void shiftFoundListedReprinted();

private:
    TFakeDriver<FakeLedgra> F{kFakeClass};
};

void TestDBE2E::initTestCase() {
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    F.RegisterWithVirtualRegister();
}

void TestDBE2E::init() {
    F.Init();
    F.UseVirtualRegister();
}

void TestDBE2E::cleanup() {
    F.Cleanup();
}

void TestDBE2E::shiftFoundListedReprinted() {
    TDriver& d = Driver();
    QCOMPARE(RegisterTheRegister(), 0);
    QCOMPARE(d.OpenSession(), 0);
    const int first = Sell(d, "150.50", QStringLiteral("Хлеб ржаной"));
    const int second = Sell(d, "20", QStringLiteral("Спички"));
    QVERIFY(first > 0 && second == first + 1);
    d.SetSessionNumber(0);
    QCOMPARE(d.FNGetCurrentSessionParams(), 0);
    const int shift = d.SessionNumber();
    QCOMPARE(d.FNGetSerial(), 0);
    const QString fn = d.SerialNumber();

    // Found by number, with the FN number left empty: the register's.
    TfmDB db;
    Find<QLineEdit>(db, "edtDocumentNumber")->setText(QString::number(first));
    Click(db, "btnFindDocument");
    QCOMPARE(d.ResultCode(), 0);
    QCOMPARE(Find<QLineEdit>(db, "edtSessionNumber")->text(), QString::number(shift));
    QCOMPARE(Find<QLineEdit>(db, "edtSumm")->text().replace(QLatin1Char(','), QLatin1Char('.')),
             QStringLiteral("150.50"));
    QVERIFY(Find<QLineEdit>(db, "edtFiscalSign")->text().toLongLong() > 0);
    QVERIFY2(MemoLines(db, "memText").join('\n').contains(QStringLiteral("Хлеб ржаной")),
             qPrintable(MemoLines(db, "memText").join('\n')));

    // Printed again on the tape.
    ClearTape();
    Click(db, "btnPrintDocument");
    QCOMPARE(d.ResultCode(), 0);
    QVERIFY2(Tape().contains(QStringLiteral("Хлеб ржаной")), qPrintable(Tape()));

    // The shift's receipts listed; the shift's opening is counted, not listed.
    TfmDBSession session;
    Find<QLineEdit>(session, "edtSerialNumber")->setText(fn);
    Find<QLineEdit>(session, "edtSessionNumber")->setText(QString::number(shift));
    Click(session, "btnSessionSums");
    QCOMPARE(d.ResultCode(), 0);
    const QStringList memo = MemoLines(session, "Memo");
    QCOMPARE(memo.size(), 8);
    QCOMPARE(memo[0], QStringLiteral("СМЕНА %1/ФД %2").arg(shift).arg(first));
    QVERIFY2(memo[1].endsWith(QStringLiteral("  КАССОВЫЙ ЧЕК/ПРИХОД")), qPrintable(memo[1]));
    QCOMPARE(memo[2], QStringLiteral("ИТОГ =150.50"));
    QCOMPARE(memo[4], QStringLiteral("СМЕНА %1/ФД %2").arg(shift).arg(second));
    QCOMPARE(memo[6], QStringLiteral("ИТОГ =20.00"));

    // The control tape: both receipts printed again, the tape finished.
    ClearTape();
    Click(session, "btnPrintSession");
    QCOMPARE(d.ResultCode(), 0);
    const QString tape = Tape();
    QVERIFY2(tape.contains(QStringLiteral("Хлеб ржаной")) &&
                 tape.contains(QStringLiteral("Спички")),
             qPrintable(tape));

    // Another program's object reads the same database.
    TLedgraComponent other;
    other.Set(PropertyId::DocumentNumber, second);
    QCOMPARE(other.Invoke(MethodId::DBFindDocument), 0);
    QCOMPARE(other.Get(PropertyId::Summ1).value<Currency>(),
             *Currency::Parse(QStringLiteral("20")));

    // A shift with no documents.
    Find<QLineEdit>(session, "edtSessionNumber")->setText(QStringLiteral("99"));
    TModalAnswer answer([](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w))
            box->accept();
    });
    Click(session, "btnSessionSums");
    QCOMPARE(answer.Count, 1);
    QCOMPARE(F.Shown, QStringList());
}

QTEST_MAIN(TestDBE2E)
#include "tst_db_e2e.moc"
