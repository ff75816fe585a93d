// The page "Отчеты" against a scripted driver: the report buttons, the shift
// opening with the key-update state of model 254, the settlement-state
// report and its line format.

#include "pages/receipts/fmuReports.h"
#include "tests/support/PageTestSupport.h"
#include "tests/support/ReportLines.h"

#include <QDateTime>

namespace {
// Drives the reports page through its buttons against a fake driver registered under this class
// name, whose answers each test scripts and whose log of property sets and calls it compares.
// Every test gets a fresh page whose result memo is pre-filled, so an empty memo afterwards proves
// the page cleared it. The data-driven cases cover the report buttons, shift opening with its
// model check and key-update status text, and the settlement-state report with its padded name
// column.
const char kFakeClass[] = "{TEST-FAKE-REPORTS}";

// Builds an expected line with a name column of 24 characters; the startsWith checks in the
// settlement test pin the real padding independently of this helper.
QString L(const QString& name, const QString& value) {
    return ReportLines::ReportLine(name, value, 24);
}
} // namespace

class TestReports : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { F.Register(); }
    void init() {
        F.Init();
        FPage = std::make_unique<TfmReports>();
        // The stale text lets each test prove the memo was cleared, since an empty memo would
        // otherwise pass without the page doing anything.
        Find<QPlainTextEdit>(*FPage, "memResult")->setPlainText(QStringLiteral("old"));
    }
    void cleanup() {
        // The page is destroyed before the fake is cleaned up, so no page outlives the driver it
        // was built against.
        FPage.reset();
        F.Cleanup();
    }

    // One call each, whatever it answers; the memo is cleared first.
    void reportButtons_data() {
        QTest::addColumn<QString>("method");
        // Each name is both the button's suffix and the method looked up in the driver's table, so
        // adding a report button means adding one entry here.
        for (const char* m : {"PrintDepartmentReport", "PrintReportWithCleaning", "PrintTaxReport",
                              "PrintOperationReg", "PrintReportWithoutCleaning",
                              "PrintZReportInBuffer", "PrintZReportFromBuffer",
                              "PrintCashierReport", "PrintHourlyReport", "PrintWareReport"})
            QTest::newRow(m) << QString::fromLatin1(m);
    }
    void reportButtons() {
        QFETCH(QString, method);
        // A nonzero default answer shows that the memo stays empty and the call is not repeated
        // even when the method does not return 0.
        F.Fake->DefaultAnswer(Ledgra::MethodByName(method)->id, 0x4E);
        TNotifierLog notifier;
        Click(*FPage, ("btn" + method).toLatin1().constData());
        QCOMPARE(F.Fake->Log(), QStringList{"Call " + method});
        QCOMPARE(MemoLines(*FPage, "memResult"), QStringList());
        // The notifier must see exactly one busy phase: false when the click starts, then true
        // when the buttons come back.
        QCOMPARE(notifier.Changes, QList<bool>({false, true}));
    }

    void openSession_data() {
        QTest::addColumn<int>("openCode");
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("keysResult");
        QTest::addColumn<int>("keysStatus");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("lines");
        // The calls expected when opening succeeds on the model whose key-update status is read.
        const QStringList withStatus{"OpenSession", "ReadModelParamValue", "GetShortECRStatus"};
        const QString head = QStringLiteral("Состояние обновления ключей:");
        // With model 254 the page reads the short status after opening and turns the result code
        // and status pair into lines; here code 0 with status 9 yields the count line plus the
        // not-done warning.
        QTest::newRow("keys updated, one not done")
            << 0 << 254 << 0 << 9 << withStatus
            << QStringList{head, "ОБНОВЛЕНО КЛЮЧЕЙ: 2, ОШИБОК НЕТ",
                           "Обновление ключей проверки не выполнено."};
        QTest::newRow("no update needed")
            << 0 << 254 << 254 << 0 << withStatus << QStringList{head, "Обновление не требуется"};
        QTest::newRow("no link, urgent")
            << 0 << 254 << 255 << 2 << withStatus
            << QStringList{head, "НЕТ СВЯЗИ",
                           "Обновление ключей проверки не выполнено. Обратитесь в службу "
                           "технической поддержки"};
        QTest::newRow("unknown storage error")
            << 0 << 254 << 15 << 0 << withStatus << QStringList{head, "Неизвестный код ошибки"};
        // Any model other than 254 stops after reading the model parameter, so not even the header
        // is written.
        QTest::newRow("other model writes nothing")
            << 0 << 19 << 0 << 9 << QStringList{"OpenSession", "ReadModelParamValue"}
            << QStringList();
        // A nonzero opening code ends the handler before the model is read, leaving the memo
        // empty.
        QTest::newRow("failed opening stops")
            << 0x16 << 254 << 0 << 9 << QStringList{"OpenSession"} << QStringList();
    }
    void openSession() {
        QFETCH(int, openCode);
        QFETCH(int, model);
        QFETCH(int, keysResult);
        QFETCH(int, keysStatus);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, lines);
        F.Fake->Answer(MethodId::OpenSession, openCode);
        F.Fake->Answer(MethodId::ReadModelParamValue, 0, {{PropertyId::ModelParamValue, model}});
        F.Fake->Answer(MethodId::GetShortECRStatus, 0,
                       {{PropertyId::UpdateKeysResultCode, keysResult},
                        {PropertyId::UpdateKeysStatus, keysStatus}});
        Click(*FPage, "btnOpenSession");
        QCOMPARE(F.Fake->Calls(), calls);
        // The model parameter number is set only when the page went on past OpenSession.
        if (calls.size() > 1)
            QVERIFY(F.Fake->Log().contains(QStringLiteral("Set ModelParamNumber=32")));
        QCOMPARE(MemoLines(*FPage, "memResult"), lines);
    }

    void calculationState() {
        const QDateTime date(QDate(2024, 3, 5), QTime(0, 0));
        // The time property carries only a time of day; the page is expected to join it to the
        // date property.
        const QDateTime time(QDate(1899, 12, 30), QTime(14, 7, 9));
        // The fiscal sign is above the signed 32-bit range, so its line shows the page prints it
        // as unsigned.
        F.Fake->Answer(MethodId::FNBuildCalculationStateReport, 0,
                       {{PropertyId::DocumentNumber, 117},
                        {PropertyId::FiscalSign, 3000000000u},
                        {PropertyId::DocumentCount, 4},
                        {PropertyId::Date, date},
                        {PropertyId::Time, time}});
        Click(*FPage, "btnFNBuildCalculationStateReport");
        const QStringList lines = MemoLines(*FPage, "memResult");
        // Four lines, one per reported field; the time does not get a line of its own.
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0], L("Номер ФД", "117"));
        QCOMPARE(lines[1], L("Фискальный признак", "3000000000"));
        QCOMPARE(lines[2], L("Кол-во неподтвержденных документов", "4"));
        // A name longer than the column keeps its length; the colon follows.
        QVERIFY(lines[1].startsWith(QStringLiteral(" Фискальный признак      : ")));
        QVERIFY(lines[2].startsWith(QStringLiteral(" Кол-во неподтвержденных документов: ")));
        QVERIFY2(lines[3].startsWith(QStringLiteral(" Дата первого неподтвержденного документа: ")),
                 qPrintable(lines[3]));
        // The date with the time of day added.
        QVERIFY2(lines[3].contains(QStringLiteral("14:07")), qPrintable(lines[3]));
    }

    void failedCalculationStateWritesNothing() {
        // A failed report leaves the memo empty rather than printing zeroed fields.
        F.Fake->Answer(MethodId::FNBuildCalculationStateReport, 0x02);
        Click(*FPage, "btnFNBuildCalculationStateReport");
        QCOMPARE(MemoLines(*FPage, "memResult"), QStringList());
    }

private:
    TFakeDriver<> F{kFakeClass};
    std::unique_ptr<TfmReports> FPage;
};

QTEST_MAIN(TestReports)
#include "tst_reports.moc"
