// A receipt made through the ledgra console, one process a step as a script
// would, answers exactly as the same steps on the embedded register through
// the component in one process: the same codes, subtotal, change, document
// number and totals. A process killed in the middle of a step leaves the
// receipt as the last answered step left it.

#include "driver/LedgraTypes.h"
#include "ledgra/LedgraComponent.h"
#include "tests/support/TestDataDir.h"

#include <QProcess>
#include <QtTest>

namespace {

using Step = QStringList; // console items: Name=Value, Method(), Name?

// A registered register with an open shift.
const QList<Step> kSetup = {
    {"SerialNumber=12345", "SetSerialNumber()", "INN=1234567894",
     "KKTRegistrationNumber=0000000001056534", "TaxType=1", "WorkMode=0",
     "FNBuildRegistrationReport()", "OpenSession()"},
};

// The receipt, one step a process; each step sets all it needs.
const QList<Step> kReceipt = {
    {"CheckType=0", "OpenCheck()"},
    {"CheckType=1", "Price=100", "Quantity=2", "Tax1=1", "Department=1", "PaymentTypeSign=4",
     "PaymentItemSign=1", "StringForPrinting=Булка", "FNOperation()"},
    {"TagNumber=1222", "TagType=0", "TagValueInt=2", "FNSendTagOperation()"},
    {"CheckType=1", "Price=35.50", "Quantity=3", "Tax1=2", "Department=2", "PaymentTypeSign=4",
     "PaymentItemSign=4", "StringForPrinting=Услуга", "FNOperation()"},
    {"CheckSubTotal()", "Summ1?"},
    {"Summ1=250", "Summ2=100", "TaxType=1", "FNCloseCheckEx()", "Change?", "DocumentNumber?"},
    {"Summ1=50", "CashOutcome()"},
};

// The totals both ways must agree on.
Step Totals() {
    Step s;
    for (int reg : {241, 243, 247, 152, 156})
        s << "RegisterNumber=" + QString::number(reg) << "GetCashReg()"
          << "ContentsOfCashRegister?";
    for (int reg : {4096, 4100, 4120, 4124, 4144, 4148, 4228, 4306})
        s << "RegisterNumber=" + QString::number(reg) << "GetCashRegEx()"
          << "ContentsOfCashRegister?";
    for (int reg : {140, 204})
        s << "RegisterNumber=" + QString::number(reg) << "GetOperationReg()"
          << "ContentsOfOperationRegister?";
    s << "FNGetNonClearableSumm()"
      << "Summ1?"
      << "GetShortECRStatus()"
      << "ECRMode?";
    return s;
}

// The console's transcript of the items on a component object: what it
// prints for calls and queries.
QStringList Run(TLedgraComponent* comp, const Step& items) {
    QStringList out;
    for (const QString& item : items) {
        if (item.endsWith(QLatin1String("()"))) {
            const auto* m = Ledgra::MethodByName(item.chopped(2));
            const int code = comp->Invoke(m->id);
            out << QStringLiteral("%1: %2 %3")
                       .arg(item.chopped(2))
                       .arg(code)
                       .arg(comp->Get(PropertyId::ResultCodeDescription).toString());
        } else if (item.endsWith(QLatin1Char('?'))) {
            const auto* p = Ledgra::PropertyByName(item.chopped(1));
            out << QStringLiteral("%1 = %2").arg(item.chopped(1),
                                                 Ledgra::FormatValue(*p, comp->Get(p->id)));
        } else {
            const auto* p = Ledgra::PropertyByName(item.section(QLatin1Char('='), 0, 0));
            comp->Set(p->id, *Ledgra::ParseValue(*p, item.section(QLatin1Char('='), 1)));
        }
    }
    return out;
}

QStringList RunInProcess(const Step& items) {
    return Run(std::make_shared<TLedgraComponent>().get(), items);
}

} // namespace

class TestVRegisterReceiptConsole : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void consoleMatchesComponent();
    void killedStepLeavesReceiptWhole();
    void anotherProcessBetweenCalls();

private:
    QProcess* Start(const QString& data, const Step& items, const QStringList& options = {});
    QStringList RunConsole(const QString& data, const Step& items, const QStringList& options = {});
};

QProcess* TestVRegisterReceiptConsole::Start(const QString& data, const Step& items,
                                             const QStringList& options) {
    auto* p = new QProcess(this);
    p->start(QStringLiteral(LEDGRA_CONSOLE),
             QStringList{"--data", data, "--connection", "embedded"} + options + items);
    return p;
}

QStringList TestVRegisterReceiptConsole::RunConsole(const QString& data, const Step& items,
                                                    const QStringList& options) {
    QProcess* p = Start(data, items, options);
    if (!p->waitForFinished(60000))
        qFatal("the console hangs");
    const QString text = QString::fromUtf8(p->readAllStandardOutput());
    p->deleteLater();
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void TestVRegisterReceiptConsole::consoleMatchesComponent() {
    QStringList inProcess, console;
    {
        TestDataDir dir;
        for (const Step& s : kSetup + kReceipt)
            inProcess << RunInProcess(s);
        inProcess << RunInProcess(Totals());
    }
    TestDataDir dir;
    for (const Step& s : kSetup + kReceipt)
        console << RunConsole(dir.Path(), s);
    console << RunConsole(dir.Path(), Totals());
    QCOMPARE(console, inProcess);
    // The steps did what they say: 306.50 paid with 350, the change from cash.
    QVERIFY(console.contains(QStringLiteral("Summ1 = 306.5000")));
    QVERIFY(console.contains(QStringLiteral("Change = 43.5000")));
    QVERIFY(console.contains(QStringLiteral("DocumentNumber = 3")));
    QVERIFY(!console.join('\n').contains(QRegularExpression(QStringLiteral(": [1-9-]"))));
}

// A console killed while its item operation waits leaves the receipt with the
// items answered before; the receipt then closes as usual.
void TestVRegisterReceiptConsole::killedStepLeavesReceiptWhole() {
    TestDataDir dir;
    for (const Step& s : kSetup + kReceipt.mid(0, 2))
        RunConsole(dir.Path(), s);
    QProcess* p = Start(dir.Path(), kReceipt[3], {"--vr", "delay FNOperation 20000"});
    QVERIFY(p->waitForStarted());
    QTest::qWait(1500);
    p->kill();
    p->waitForFinished();
    const QStringList after =
        RunConsole(dir.Path(), {"CheckSubTotal()", "Summ1?"}, {"--vr", "clear-faults"});
    QVERIFY2(after.contains(QStringLiteral("Summ1 = 200.0000")), qPrintable(after.join('\n')));
    const QStringList close = RunConsole(dir.Path(), kReceipt[5]);
    QVERIFY2(close.contains(QStringLiteral("FNCloseCheckEx: 0 Ошибок нет")),
             qPrintable(close.join('\n')));
    QVERIFY(close.contains(QStringLiteral("Change = 150.0000")));
}

// A component that stays connected sees what another process did between
// its calls: the receipt it built goes on with the other's item, and the
// modes follow the other's close and Z report.
void TestVRegisterReceiptConsole::anotherProcessBetweenCalls() {
    TestDataDir dir;
    const auto comp = std::make_shared<TLedgraComponent>();
    const Step mode{"GetShortECRStatus()", "ECRMode?"};
    for (const Step& s : kSetup)
        Run(comp.get(), s);
    Run(comp.get(), kReceipt[0]);
    Run(comp.get(), kReceipt[1]);
    QVERIFY(Run(comp.get(), mode).contains(QStringLiteral("ECRMode = 8")));

    RunConsole(dir.Path(), kReceipt[3]);
    QVERIFY(Run(comp.get(), kReceipt[4]).contains(QStringLiteral("Summ1 = 306.5000")));
    const QStringList close = RunConsole(dir.Path(), kReceipt[5]);
    QVERIFY2(close.contains(QStringLiteral("DocumentNumber = 3")), qPrintable(close.join('\n')));
    QVERIFY(Run(comp.get(), mode).contains(QStringLiteral("ECRMode = 2")));

    RunConsole(dir.Path(), {"PrintReportWithCleaning()"});
    QVERIFY(Run(comp.get(), mode).contains(QStringLiteral("ECRMode = 4")));
    // And the other way round: the console sees the shift this one opens.
    Run(comp.get(), {"OpenSession()"});
    QVERIFY(RunConsole(dir.Path(), mode).contains(QStringLiteral("ECRMode = 2")));
}

QTEST_GUILESS_MAIN(TestVRegisterReceiptConsole)
#include "tst_vregister_receiptconsole.moc"
