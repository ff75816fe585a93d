// The component's payment manager against the simulated payment service, in
// process and over HTTP: a payment from "новый" to paid, refunded in parts,
// the ends the operator orders (cancelled, refused, expired), cancel by the
// cashier, cash-register links kept by SaveParams, and the faults: amounts
// the service cannot take, a service that answers garbage, slowly, not at
// all or is not there; the object stays usable after each.

#include "driver/Currency.h"
#include "driver/ResultCodes.h"
#include "ledgra/LedgraComponent.h"
#include "ledgra/PaymentService.h"
#include "tests/support/TestDataDir.h"

#include <QTcpServer>
#include <QtTest>

namespace {

using P = PropertyId;
using M = MethodId;

// QVERIFY2 returns only from this helper, so a refused command marks the test failed while the
// calling test keeps running. The service's reply text is shown as the failure message.
void Order(const QString& command) {
    QString text;
    QVERIFY2(PaymentService::TService().Command(command, &text), qPrintable(text));
}

// The parse result is dereferenced at once, so only amounts written as valid literals are passed
// here.
Currency Rub(const char* text) {
    return *Currency::Parse(QString::fromLatin1(text));
}

} // namespace

// init and cleanup give each test function, and each data row, a fresh data folder and a fresh
// component. Nothing carries over between tests except what the simulated service itself keeps.
class TestPayments : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void paidAndRefunded_data();
    void paidAndRefunded();
    void endsOrdered_data();
    void endsOrdered();
    void cancelledByCashier();
    void badAmounts_data();
    void badAmounts();
    void faults_data();
    void faults();
    void serviceAbsent_data();
    void serviceAbsent();
    void cashRegisterLink();
    void consoleOrders();

private:
    // Returns the component's result code. The assertions treat 0 as success and compare other
    // values with RC codes.
    int Call(M method) { return FObject->Invoke(method); }
    QVariant Get(P p) { return FObject->Get(p); }
    // Polls until the status is final; the statuses seen.
    QList<int> PollToEnd();
    // Runs the simulated service over HTTP and points this test's component at it. Without this
    // call the component talks to the service in process.
    void UseHttp();

    // Created before the component in init and released after it in cleanup, so the component
    // never outlives its data folder.
    std::unique_ptr<TestDataDir> FDir;
    std::unique_ptr<TLedgraComponent> FObject;
    std::unique_ptr<PaymentService::THttpServer> FServer;
};

void TestPayments::init() {
    FDir = std::make_unique<TestDataDir>();
    FObject = std::make_unique<TLedgraComponent>();
}

// Teardown runs in reverse order of construction: the server first, then the component that talks
// to it, then the folder.
void TestPayments::cleanup() {
    FServer.reset();
    FObject.reset();
    FDir.reset();
}

void TestPayments::UseHttp() {
    // Port 0 lets the system pick a free port. Port() then reports the port actually bound, which
    // goes into the server address.
    FServer = std::make_unique<PaymentService::THttpServer>(QStringLiteral("127.0.0.1"), 0);
    QString error;
    QVERIFY2(FServer->Start(&error), qPrintable(error));
    FObject->Set(P::QuentaServerAddress,
                 QStringLiteral("http://127.0.0.1:%1").arg(FServer->Port()));
}

// Asks the status at most 10 times. It stops early once QuentaIsStatusFinal is true, and each
// answer is appended. A failing call appends -1 and returns at once. For example, a payment
// walking 2, 3, 4 gives {2, 3, 4} after three calls.
QList<int> TestPayments::PollToEnd() {
    QList<int> seen;
    // Finality is checked before each call, so a payment that is already final yields an empty
    // list.
    for (int i = 0; i < 10 && !Get(P::QuentaIsStatusFinal).toBool(); ++i) {
        if (Call(M::QuentaGetPayStatus) != 0)
            return seen << -1;
        seen << Get(P::QuentaPayStatus).toInt();
    }
    return seen;
}

void TestPayments::paidAndRefunded_data() {
    QTest::addColumn<bool>("http");
    QTest::newRow("in process") << false;
    QTest::newRow("over HTTP") << true;
}

void TestPayments::paidAndRefunded() {
    QFETCH(bool, http);
    if (http)
        UseHttp();
    FObject->Set(P::Summ1, QVariant::fromValue(Rub("10.50")));
    QCOMPARE(Call(M::QuentaCreatePayData), 0);
    const QString id = Get(P::QuentaServerPaymentID).toString();
    QVERIFY(!id.isEmpty());
    QVERIFY(!Get(P::QuentaClientPaymentID).toString().isEmpty());
    QCOMPARE(Get(P::QuentaPayStatus).toInt(), PaymentService::Status::New);
    // The link of the payment, for the QR Code.
    QVERIFY2(Get(P::BarCode).toString().contains(id), qPrintable(Get(P::BarCode).toString()));
    // The link carries the amount in kopecks: 10.50 roubles becomes sum=1050.
    QVERIFY2(Get(P::BarCode).toString().contains(QStringLiteral("sum=1050")),
             qPrintable(Get(P::BarCode).toString()));
    QVERIFY(Get(P::QuentaProcessingResponse).toString().contains(id));

    // The simulated service walks a new payment through statuses 2 and 3 to 4 on successive polls.
    QCOMPARE(PollToEnd(), QList<int>({2, 3, 4}));
    // A paid payment cannot be cancelled.
    QCOMPARE(Call(M::QuentaCancel), int(RC::PaymentRefused));
    QVERIFY2(Get(P::ResultCodeDescription).toString().contains(QStringLiteral("HTTP 409")),
             qPrintable(Get(P::ResultCodeDescription).toString()));

    // Refunds by the identifier: in parts, never beyond the payment.
    FObject->Set(P::QuentaServerPaymentID, id);
    // Of the 10.50 paid, 4 is refunded first and 6.50 remains. 6.51 exceeds that by one kopeck and
    // is refused. Exactly 6.50 completes the refund and makes the status final.
    FObject->Set(P::Summ1, QVariant::fromValue(Rub("4")));
    QCOMPARE(Call(M::QuentaRefund), 0);
    QCOMPARE(Get(P::QuentaPayStatus).toInt(), PaymentService::Status::PartlyRefunded);
    FObject->Set(P::Summ1, QVariant::fromValue(Rub("6.51")));
    QCOMPARE(Call(M::QuentaRefund), int(RC::PaymentRefused));
    FObject->Set(P::Summ1, QVariant::fromValue(Rub("6.50")));
    QCOMPARE(Call(M::QuentaRefund), 0);
    QCOMPARE(Get(P::QuentaPayStatus).toInt(), PaymentService::Status::Refunded);
    QCOMPARE(Get(P::QuentaIsStatusFinal).toBool(), true);

    // Another object (another program) sees the same payment.
    TLedgraComponent other;
    // The server address belongs to each object, so over HTTP the second object must be pointed at
    // the same server to reach the same payment.
    if (http)
        other.Set(P::QuentaServerAddress, Get(P::QuentaServerAddress));
    other.Set(P::QuentaServerPaymentID, id);
    other.Set(P::Summ1, QVariant::fromValue(Rub("0.01")));
    // Even one kopeck is refused, because the other object reaches a payment that is already fully
    // refunded.
    QCOMPARE(other.Invoke(M::QuentaRefund), int(RC::PaymentRefused));
}

void TestPayments::endsOrdered_data() {
    QTest::addColumn<QString>("order");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    // Both refuse and expire end in status 5; only the message tells them apart.
    QTest::newRow("cancel") << "cancel" << 6 << "отменен";
    QTest::newRow("refuse") << "refuse" << 5 << "отклонен";
    QTest::newRow("expire") << "expire" << 5 << "истекло время";
}

void TestPayments::endsOrdered() {
    QFETCH(QString, order);
    QFETCH(int, status);
    QFETCH(QString, message);
    // The order is given before the payment is created. Switching to "success" afterwards does not
    // change how that payment ends, but the second payment below does follow "success" and ends in
    // 4.
    Order(order);
    FObject->Set(P::Summ1, QVariant::fromValue(Rub("1")));
    QCOMPARE(Call(M::QuentaCreatePayData), 0);
    // Payments created before another order end as ordered then.
    Order(QStringLiteral("success"));
    QCOMPARE(PollToEnd(), QList<int>({2, 3, status}));
    QVERIFY2(Get(P::QuentaProcessingResponse).toString().contains(message),
             qPrintable(Get(P::QuentaProcessingResponse).toString()));
    QCOMPARE(Call(M::QuentaCreatePayData), 0);
    QCOMPARE(PollToEnd(), QList<int>({2, 3, 4}));
}

void TestPayments::cancelledByCashier() {
    // No payment yet: nothing to ask about.
    QCOMPARE(Call(M::QuentaGetPayStatus), int(RC::PaymentNotCreated));
    QCOMPARE(Call(M::QuentaCancel), int(RC::PaymentNotCreated));
    FObject->Set(P::Summ1, QVariant::fromValue(Rub("3")));
    QCOMPARE(Call(M::QuentaCreatePayData), 0);
    QCOMPARE(Call(M::QuentaGetPayStatus), 0);
    QCOMPARE(Call(M::QuentaCancel), 0);
    QCOMPARE(Get(P::QuentaPayStatus).toInt(), PaymentService::Status::Cancelled);
    QCOMPARE(Get(P::QuentaIsStatusFinal).toBool(), true);
    // It stays cancelled; a refund of it is refused.
    QCOMPARE(Call(M::QuentaGetPayStatus), 0);
    QCOMPARE(Get(P::QuentaPayStatus).toInt(), PaymentService::Status::Cancelled);
    QCOMPARE(Call(M::QuentaRefund), int(RC::PaymentRefused));
}

// "1.005" has a third decimal, a fraction of a kopeck. These rows pass the amount as a string, so
// the component parses it itself.
void TestPayments::badAmounts_data() {
    QTest::addColumn<QString>("amount");
    QTest::newRow("zero") << "0";
    QTest::newRow("negative") << "-5";
    QTest::newRow("part of a kopeck") << "1.005";
}

void TestPayments::badAmounts() {
    QFETCH(QString, amount);
    FObject->Set(P::Summ1, amount);
    QCOMPARE(Call(M::QuentaCreatePayData), int(RC::PaymentBadAmount));
    QVERIFY(Get(P::QuentaServerPaymentID).toString().isEmpty());
    // Beyond what the service takes: its refusal.
    FObject->Set(P::Summ1, QVariant::fromValue(Rub("10000000.01")));
    QCOMPARE(Call(M::QuentaCreatePayData), int(RC::PaymentRefused));
}

// Each fault runs both in process and over HTTP. faults sets the timeout to 300 ms: "slow 1500"
// and "silent" exceed it, while "slow 50" answers in time and must succeed. An empty expected text
// matches any description.
void TestPayments::faults_data() {
    QTest::addColumn<bool>("http");
    QTest::addColumn<QString>("order");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("says");
    for (const bool http : {false, true}) {
        const char* how = http ? "HTTP" : "in process";
        QTest::addRow("garbage, %s", how)
            << http << "garbage" << int(RC::PaymentServiceBadAnswer) << "502 Bad Gateway";
        QTest::addRow("slow, %s", how)
            << http << "slow 1500" << int(RC::PaymentServiceTimeout) << "300 мс";
        QTest::addRow("silent, %s", how)
            << http << "silent" << int(RC::PaymentServiceTimeout) << "300 мс";
        QTest::addRow("slow within the time, %s", how) << http << "slow 50" << 0 << "";
    }
}

void TestPayments::faults() {
    QFETCH(bool, http);
    QFETCH(QString, order);
    QFETCH(int, code);
    QFETCH(QString, says);
    if (http)
        UseHttp();
    // The timeout is set before the fault is ordered and before the call, so the 300 ms limit is
    // what the timing check below relies on.
    FObject->Set(P::QuentaTimeout, 300);
    Order(order);
    FObject->Set(P::Summ1, QVariant::fromValue(Rub("2")));
    QElapsedTimer t;
    t.start();
    QCOMPARE(Call(M::QuentaCreatePayData), code);
    // 1400 ms is under the 1500 ms a slow answer would take, so passing shows the call gave up
    // near its 300 ms limit rather than waiting for the answer.
    QVERIFY2(t.elapsed() < 1400, qPrintable(QString::number(t.elapsed())));
    QVERIFY2(Get(P::ResultCodeDescription).toString().contains(says),
             qPrintable(Get(P::ResultCodeDescription).toString()));
    // Once the service is well, the same object works.
    Order(QStringLiteral("normal"));
    QCOMPARE(Call(M::QuentaCreatePayData), 0);
    QCOMPARE(Call(M::QuentaGetPayStatus), 0);
}

void TestPayments::serviceAbsent_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("says");
    // A port nobody listens on.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const int port = probe.serverPort();
    probe.close();
    QTest::newRow("nobody listens")
        << QStringLiteral("127.0.0.1:%1").arg(port) << QStringLiteral("127.0.0.1:%1").arg(port);
    QTest::newRow("no address") << "http://"
                                << "неверный адрес";
    QTest::newRow("another scheme") << "ftp://127.0.0.1/"
                                    << "неверный адрес";
}

void TestPayments::serviceAbsent() {
    QFETCH(QString, address);
    QFETCH(QString, says);
    FObject->Set(P::QuentaServerAddress, address);
    FObject->Set(P::Summ1, QVariant::fromValue(Rub("2")));
    QCOMPARE(Call(M::QuentaCreatePayData), int(RC::PaymentServiceUnavailable));
    QVERIFY2(Get(P::ResultCodeDescription).toString().contains(says),
             qPrintable(Get(P::ResultCodeDescription).toString()));
}

// Two refusals come first: no link at all is a bad property value, and a well-formed link the
// service never issued is refused by the service.
void TestPayments::cashRegisterLink() {
    FObject->Set(P::Summ1, QVariant::fromValue(Rub("5")));
    // No link yet, and a link the service never made.
    QCOMPARE(Call(M::QuentaCreatePayDataByCode), int(RC::BadPropertyValue));
    FObject->Set(P::QuentaCashRegisterCode, QStringLiteral("https://qr.sbp.test/code/CR0"));
    QCOMPARE(Call(M::QuentaCreatePayDataByCode), int(RC::PaymentRefused));

    QCOMPARE(Call(M::QuentaCreateCashRegisterCode), 0);
    const QString link = Get(P::QuentaCashRegisterCode).toString();
    QVERIFY(!link.isEmpty());
    QCOMPARE(Call(M::QuentaCreatePayDataByCode), 0);
    QCOMPARE(PollToEnd(), QList<int>({2, 3, 4}));

    // SaveParams keeps the link for every new object.
    QCOMPARE(Call(M::SaveParams), 0);
    TLedgraComponent later;
    QCOMPARE(later.Get(P::QuentaCashRegisterCode).toString(), link);
}

// The service's standing orders accumulate. After "slow 200" and "refuse", "state" reports both.
// Malformed orders are rejected: a missing or negative delay, an unknown word, and an extra
// argument.
void TestPayments::consoleOrders() {
    QString text;
    PaymentService::TService service;
    QVERIFY(service.Command(QStringLiteral("slow 200"), &text));
    QVERIFY2(text.contains(QStringLiteral("slow 200")), qPrintable(text));
    QVERIFY(service.Command(QStringLiteral("refuse"), &text));
    QVERIFY(service.Command(QStringLiteral("state"), &text));
    QVERIFY2(text.contains(QStringLiteral("refuse")) && text.contains(QStringLiteral("slow")),
             qPrintable(text));
    for (const char* bad : {"slow", "slow -1", "succeed", "refuse now"})
        QVERIFY2(!service.Command(QString::fromLatin1(bad), &text), bad);
}

// No widgets are used, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestPayments)
#include "tst_payments.moc"
