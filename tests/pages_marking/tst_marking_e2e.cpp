// The marking cycle through the pages' own buttons on the embedded virtual
// register: a marked item checked locally and online, accepted, sold on the
// receipt page, its sale notification read, confirmed and gone from the
// queue; a code the marking service refuses declined, and the receipt still
// closes without it.

#include "driver/untDriver.h"
#include "pages/fn/fmuFN.h"
#include "pages/marking/fmuFNKTN2.h"
#include "pages/receipts/fmuExPayments.h"
#include "pages/receipts/fmuFNOperation.h"
#include "tests/support/PageTestSupport.h"
#include "tests/support/WidgetTestSupport.h"
#include "vregister/VirtualRegister.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString Service(const QString& command) {
    return VR::Shared(VR::DefaultRegisterPath())->Service(command).text;
}

void SetText(QWidget& page, const char* edit, const QString& text) {
    Find<QLineEdit>(page, edit)->setText(text);
}

// The value after "label" on a line of the output area.
QString After(const QStringList& lines, const QString& label) {
    for (const QString& line : lines)
        if (line.startsWith(label))
            return line.mid(label.size());
    return QStringLiteral("<none: %1>").arg(label);
}

} // namespace

class TestMarkingE2E : public QObject {
    Q_OBJECT
    QTemporaryDir FConfig;
    TFakeDriver<FakeLedgra> F{"{TEST-FAKE-MARKING-E2E}"};

    int Result() { return Driver().ResultCode(); }

    // A registered register with an open shift, and a receipt of one item
    // sold and closed on the receipt page.
    void Register() {
        TDriver& d = Driver();
        d.SetPassword(30);
        d.SetSerialNumber(QStringLiteral("12345"));
        QCOMPARE(d.SetSerialNumber(), 0);
        d.SetINN(QStringLiteral("1234567894"));
        d.SetKKTRegistrationNumber(QStringLiteral("0000000001056534"));
        d.SetTaxType(1);
        d.SetWorkMode(0);
        QCOMPARE(d.FNBuildRegistrationReport(), 0);
        TfmFN fn;
        Click(fn, "btnFNBeginOpenSession");
        Click(fn, "btnOpenSession");
        QCOMPARE(Result(), 0);
    }
    void SellOnReceiptPage() {
        TfmFNOperation op;
        CreateExPaymentsDialog(&op);
        Click(op, "btnOpenCheck");
        QCOMPARE(Result(), 0);
        SetText(op, "edtStringForPrinting", QStringLiteral("Кроссовки"));
        Click(op, "btnFNOperation");
        QCOMPARE(Result(), 0);
        SetText(op, "edtCash", QStringLiteral("1000"));
        Click(op, "btnFNCloseCheckEx");
        QCOMPARE(Result(), 0);
    }

private slots:
    void initTestCase() {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, FConfig.path());
        F.RegisterWithVirtualRegister();
    }
    void init() {
        F.Init();
        F.UseVirtualRegister();
    }
    void cleanup() { F.Cleanup(); }

    void markedItemSold() {
        Register();
        TfmFNKTN2 km;
        // The page's sample code carries a crypto-tail the storage accepts.
        Click(km, "btnFNCheckItemBarcode");
        QCOMPARE(Result(), 0);
        QStringList lines = MemoLines(km);
        QCOMPARE(After(lines, "Статус локальной проверки    : "), QStringLiteral("3"));
        QCOMPARE(After(lines, "Код ответа ФН на команду онлайн-проверки: "),
                 QStringLiteral("0, Ошибок нет"));
        QCOMPARE(After(lines, "Результат проверки КМ        : "), QStringLiteral("15"));
        Click(km, "btnFNAcceptMakringCode");
        QCOMPARE(Result(), 0);

        SellOnReceiptPage();

        Click(km, "btnFNGetMarkingCodeWorkStatus");
        QCOMPARE(After(MemoLines(km), "Количество уведомлений в очереди: "), QStringLiteral("1"));
        Click(km, "btnFNBeginReadNotifications");
        QCOMPARE(Result(), 0);
        Click(km, "btnReadNotification");
        QCOMPARE(Result(), 0);
        lines = MemoLines(km);
        QCOMPARE(After(lines, "Уведомление: "), QStringLiteral("1"));
        QVERIFY(After(lines, "CRC: ").toInt() != 0);
        // The sold code is in the notification's bytes.
        QVERIFY(lines.last().contains(QByteArray("5hHY3FpS7lXWa").toHex(' ').toUpper()));
        Click(km, "btnFNConfirmNotificationRead");
        QCOMPARE(Result(), 0);
        Click(km, "btnFNGetKMServerExchangeStatus");
        QCOMPARE(After(MemoLines(km), "Количество уведомлений в очереди : "), QStringLiteral("0"));
        QCOMPARE(After(MemoLines(km), "Дата и время текущего уведомления: "),
                 QStringLiteral("на все уведомления получена квитанция"));
    }

    void refusedCodeDeclined() {
        Register();
        Service(QStringLiteral("km-service not-found"));
        TfmFNKTN2 km;
        Click(km, "btnFNCheckItemBarcode");
        QCOMPARE(Result(), 0);
        QCOMPARE(After(MemoLines(km), "Результат проверки КМ        : "), QStringLiteral("7"));
        Click(km, "btnFNDeclineMarkingCode");
        QCOMPARE(Result(), 0);
        SellOnReceiptPage();
        Click(km, "btnFNGetMarkingCodeWorkStatus");
        QCOMPARE(After(MemoLines(km), "Количество уведомлений в очереди: "), QStringLiteral("0"));
        QCOMPARE(After(MemoLines(km), "Кол-во сохр. результатов проверки КМ: "),
                 QStringLiteral("0"));
    }
};

QTEST_MAIN(TestMarkingE2E)
#include "tst_marking_e2e.moc"
