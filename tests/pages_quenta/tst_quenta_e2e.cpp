// The payment page end to end: vregisterd serves the simulated payment
// service over HTTP, the console tells it how payments end, the page's own
// buttons create a payment whose QR Code an independent decoder reads back
// as the payment link, follow it to "успешно выполнен", refund it, cancel
// another, see a refused one, and print the code on the embedded register.

#include "driver/untDriver.h"
#include "ledgra/LedgraComponent.h"
#include "pages/quenta/fmuQuenta.h"
#include "tests/support/DaemonProcess.h"
#include "tests/support/PageTestSupport.h"
#include "vregister/VirtualRegister.h"

#include <QLabel>
#include <QStandardPaths>

namespace {

const char kFakeClass[] = "{TEST-FAKE-QUENTA-E2E}";

// What zbarimg reads in the picture; empty when it reads nothing.
QString Decode(const QImage& picture, const QString& dir) {
    const QString file = dir + QStringLiteral("/qr.png");
    if (!picture.save(file))
        return QStringLiteral("<not saved>");
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), file});
    if (!zbar.waitForFinished(20000))
        return QStringLiteral("<zbarimg hangs>");
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

bool Console(const QString& order) {
    QProcess p;
    p.start(QStringLiteral(LEDGRA_CONSOLE_PATH), {QStringLiteral("--pay"), order});
    return p.waitForFinished(20000) && p.exitCode() == 0;
}

} // namespace

class TestQuentaE2E : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void payOverHttp();

private:
    TFakeDriver<FakeLedgra> F{kFakeClass};
};

void TestQuentaE2E::initTestCase() {
    F.RegisterWithVirtualRegister();
}

void TestQuentaE2E::init() {
    F.Init();
    F.UseVirtualRegister();
}

void TestQuentaE2E::cleanup() {
    F.Cleanup();
}

void TestQuentaE2E::payOverHttp() {
    if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
        QSKIP("zbarimg is not installed");
    DaemonProcess daemon;
    QVERIFY2(daemon.Start(QStringLiteral(VREGISTERD_PATH), F.Dir->Path(),
                          {QStringLiteral("--payments"), QStringLiteral("0")}),
             qPrintable(daemon.Output()));
    const auto m =
        QRegularExpression(QStringLiteral("сервис оплаты (http://\\S+)")).match(daemon.Output());
    QVERIFY2(m.hasMatch(), qPrintable(daemon.Output()));
    Driver().SetQuentaServerAddress(m.captured(1));

    TfmQuenta page;
    page.show();
    Click(page, "btnCreatePayData");
    QCOMPARE(Driver().ResultCode(), 0);
    const QString link = Driver().BarCode();
    const QString id = Find<QLineEdit>(page, "edtServerPaymentID")->text();
    QVERIFY(!id.isEmpty() && link.contains(id));
    QCOMPARE(Decode(Find<QLabel>(page, "pbQr")->pixmap().toImage(), F.Dir->Path()), link);

    for (int i = 0; i < 3; ++i)
        Click(page, "btnGetStatus");
    QStringList log = MemoLines(page, "memResult");
    QVERIFY2(log.contains(QStringLiteral("Pay status:4 [успешно выполнен]")),
             qPrintable(log.join('\n')));
    QCOMPARE(log.at(log.size() - 2), QStringLiteral("Is status final: True"));

    Click(page, "btnRefund");
    QCOMPARE(Driver().ResultCode(), 0);
    QVERIFY(MemoLines(page, "memResult")
                .contains(QStringLiteral("Pay status:8 [возвращен полностью]")));

    // Printed on the register: the code, then the amount line.
    Click(page, "btnPrintQr");
    QCOMPARE(Driver().ResultCode(), 0);
    QCOMPARE(Driver().BarCode(), link);
    const QString tape =
        VR::Shared(VR::DefaultRegisterPath())->Service(QStringLiteral("tape 20")).text;
    QVERIFY2(tape.contains(QStringLiteral("Сумма к оплате: 10.50руб.")), qPrintable(tape));

    // Another payment, cancelled at the till.
    Click(page, "btnCreatePayData");
    Click(page, "btnCancel");
    QVERIFY(MemoLines(page, "memResult").contains(QStringLiteral("Pay status:6 [отменен]")));

    // The console orders the next payment refused.
    QVERIFY(Console(QStringLiteral("refuse")));
    Click(page, "btnCreatePayData");
    for (int i = 0; i < 3; ++i)
        Click(page, "btnGetStatus");
    log = MemoLines(page, "memResult");
    QVERIFY2(log.contains(QStringLiteral("Pay status:5 [ошибка]")), qPrintable(log.join('\n')));
    QCOMPARE(F.Shown, QStringList());
}

QTEST_MAIN(TestQuentaE2E)
#include "tst_quenta_e2e.moc"
