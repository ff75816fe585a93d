// The payment page against a scripted driver: the create, status, cancel,
// refund and link buttons (the properties set, the log lines, the fields
// filled or left empty), the amount parser's refusal, the QR Code drawn and
// kept for printing, and the print sequence with its amount line, BarCode
// given back also when a step fails. And the drawing rule of the code.

#include "pages/quenta/fmuQuenta.h"
#include "pages/quenta/untQrDraw.h"
#include "tests/support/PageTestSupport.h"

#include <QLabel>

namespace {

// The class identifier under which the fake driver is registered and created for every test.
const char kFakeClass[] = "{TEST-FAKE-QUENTA}";
using P = PropertyId;
// The link the fake returns as BarCode. createPayment compares the drawn picture against a
// rendering of this same string.
const QString kLink = QStringLiteral("https://qr.sbp.test/pay/P1?sum=1050&cur=RUB");

QString Text(QWidget& page, const char* edit) {
    return Find<QLineEdit>(page, edit)->text();
}
void SetText(QWidget& page, const char* edit, const QString& text) {
    Find<QLineEdit>(page, edit)->setText(text);
}
// The label's pixmap is converted to a QImage so that pictures can be compared pixel for pixel.
QImage Shown(QWidget& page) {
    return Find<QLabel>(page, "pbQr")->pixmap().toImage();
}

} // namespace

class TestQuenta : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void createPayment();
    void createFails();
    void badAmount();
    void statusLines_data();
    void statusLines();
    void cancelAndRefund();
    void cashRegisterCode();
    void showEmptyLinkKeepsPicture();
    void printQr_data();
    void printQr();
    void printNothingDrawn();
    void printFailsRestoresBarCode();
    void centerAligned_data();
    void centerAligned();
    void drawRule_data();
    void drawRule();
    void bitmapHasQuietZone();
    void linkNotSaved();

private:
    // Registered once for the whole run, then reset by Init and Cleanup around each test. Shown
    // collects the messages the page displays.
    TFakeDriver<> F{kFakeClass};
    std::unique_ptr<TfmQuenta> FPage;
};

void TestQuenta::initTestCase() {
    F.Register();
}

// The fake is reset before the page is built, so each page starts against a clean script and an
// empty log.
void TestQuenta::init() {
    F.Init();
    FPage = std::make_unique<TfmQuenta>();
}

void TestQuenta::cleanup() {
    FPage.reset();
    // Any message shown during a test fails it here. Tests that expect a message, such as
    // badAmount, clear Shown themselves.
    QVERIFY2(F.Shown.isEmpty(), qPrintable(F.Shown.join(QLatin1Char('\n'))));
    F.Cleanup();
}

void TestQuenta::createPayment() {
    SetText(*FPage, "edtServerPaymentID", QStringLiteral("old"));
    F.Fake->Answer(MethodId::QuentaCreatePayData, 0,
                   {{P::QuentaServerPaymentID, QStringLiteral("P1")},
                    {P::QuentaClientPaymentID, QStringLiteral("C1")},
                    {P::BarCode, kLink},
                    {P::QuentaProcessingResponse, QStringLiteral("{\"status\":1}")}});
    Click(*FPage, "btnCreatePayData");
    // Only the amount is set before the call; the "old" identifier in the field is not sent. The
    // default amount 10.5 goes out with four decimals.
    QCOMPARE(F.Fake->Log(), QStringList({"Set Summ1=10.5000", "Call QuentaCreatePayData"}));
    QCOMPARE(Text(*FPage, "edtServerPaymentID"), QStringLiteral("P1"));
    QCOMPARE(Text(*FPage, "edtClientPaymentID"), QStringLiteral("C1"));
    QCOMPARE(FPage->QRCode(), kLink);
    QCOMPARE(Shown(*FPage), QrDraw::Picture(QSize(240, 240), QrDraw::Bitmap(kLink)));
    QCOMPARE(MemoLines(*FPage, "memResult"),
             QStringList({"CREATE PAY DATA", "Processing response: {\"status\":1}"}));
}

// On failure the page clears both identifier fields and the QR Code text, and leaves the picture
// as it was. This holds even though the fake still returns a BarCode.
void TestQuenta::createFails() {
    const QImage blank = Shown(*FPage);
    SetText(*FPage, "edtServerPaymentID", QStringLiteral("old"));
    SetText(*FPage, "edtClientPaymentID", QStringLiteral("old"));
    F.Fake->Answer(MethodId::QuentaCreatePayData, -1310, {{P::BarCode, kLink}});
    Click(*FPage, "btnCreatePayData");
    QCOMPARE(Text(*FPage, "edtServerPaymentID"), QString());
    QCOMPARE(Text(*FPage, "edtClientPaymentID"), QString());
    QCOMPARE(Shown(*FPage), blank);
    QCOMPARE(FPage->QRCode(), QString());
    QCOMPARE(MemoLines(*FPage, "memResult"), QStringList{"CREATE PAY DATA"});
    QVERIFY(Find<QPushButton>(*FPage, "btnCreatePayData")->isEnabled());
}

void TestQuenta::badAmount() {
    // "10,5x" does not parse, so no driver call is made. The one message shown names Summ1, and
    // the button is enabled again afterwards.
    SetText(*FPage, "edtSum", QStringLiteral("10,5x"));
    Click(*FPage, "btnRefund");
    QCOMPARE(F.Fake->Calls(), QStringList());
    QCOMPARE(F.Shown.size(), 1);
    QVERIFY2(F.Shown[0].contains(QStringLiteral("Summ1")), qPrintable(F.Shown[0]));
    F.Shown.clear();
    QVERIFY(Find<QPushButton>(*FPage, "btnRefund")->isEnabled());
}

// Codes without a name (0 and 10 here) print "Неизвестный". The final flag is printed from the
// driver's answer whatever the code, so 10 shows True.
void TestQuenta::statusLines_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("final");
    QTest::addColumn<QString>("line");
    QTest::newRow("4") << 4 << true << "Pay status:4 [успешно выполнен]";
    QTest::newRow("1") << 1 << false << "Pay status:1 [новый]";
    QTest::newRow("9") << 9 << false << "Pay status:9 [в процессе возврата]";
    QTest::newRow("0") << 0 << false << "Pay status:0 [Неизвестный]";
    QTest::newRow("10") << 10 << true << "Pay status:10 [Неизвестный]";
}

void TestQuenta::statusLines() {
    QFETCH(int, code);
    QFETCH(bool, final);
    QFETCH(QString, line);
    F.Fake->Answer(MethodId::QuentaGetPayStatus, 0,
                   {{P::QuentaPayStatus, code},
                    {P::QuentaIsStatusFinal, final},
                    {P::QuentaProcessingResponse, QStringLiteral("r")}});
    Click(*FPage, "btnGetStatus");
    // No identifier is set: the driver works on its last payment.
    QCOMPARE(F.Fake->Log(), QStringList{"Call QuentaGetPayStatus"});
    QCOMPARE(MemoLines(*FPage, "memResult"),
             QStringList({"STATUS", line,
                          QStringLiteral("Is status final: ") + (final ? "True" : "False"),
                          "Processing response: r"}));
}

void TestQuenta::cancelAndRefund() {
    F.Fake->Answer(MethodId::QuentaCancel, 0,
                   {{P::QuentaPayStatus, 6}, {P::QuentaProcessingResponse, QStringLiteral("c")}});
    Click(*FPage, "btnCancel");
    SetText(*FPage, "edtServerPaymentID", QStringLiteral("P7"));
    // The amount parser drops the spaces and takes the comma as the decimal point: " 1 234,5 "
    // becomes 1234.5, sent as "1234.5000".
    SetText(*FPage, "edtSum", QStringLiteral(" 1 234,5 "));
    F.Fake->Answer(MethodId::QuentaRefund, 0,
                   {{P::QuentaPayStatus, 7}, {P::QuentaProcessingResponse, QStringLiteral("f")}});
    Click(*FPage, "btnRefund");
    // Cancel sends nothing before the call. Refund sends the typed identifier and then the amount.
    QCOMPARE(F.Fake->Log(), QStringList({"Call QuentaCancel", "Set QuentaServerPaymentID=P7",
                                         "Set Summ1=1234.5000", "Call QuentaRefund"}));
    QCOMPARE(MemoLines(*FPage, "memResult"),
             QStringList({"CANCEL", "Pay status:6 [отменен]", "Processing respnose: c", "REFUND",
                          "Pay status:7 [частично возвращен]", "Processing response: f"}));
    // A refused refund: the header stays, nothing else is written.
    F.Fake->Answer(MethodId::QuentaRefund, -1313);
    Click(*FPage, "btnRefund");
    QCOMPARE(MemoLines(*FPage, "memResult").last(), QStringLiteral("REFUND"));
}

void TestQuenta::cashRegisterCode() {
    const QString code = QStringLiteral("https://qr.sbp.test/code/CR1");
    SetText(*FPage, "edtCashRegisterCode", QStringLiteral("old"));
    F.Fake->Answer(
        MethodId::QuentaCreateCashRegisterCode, 0,
        {{P::QuentaCashRegisterCode, code}, {P::QuentaProcessingResponse, QStringLiteral("ok")}});
    F.Fake->Answer(MethodId::SaveParams, -1007); // not judged
    Click(*FPage, "btnCreateCashRegisterCode");
    // SaveParams follows the creation of the link automatically. The memo gets only the processing
    // response, with no header line.
    QCOMPARE(F.Fake->Calls(), QStringList({"QuentaCreateCashRegisterCode", "SaveParams"}));
    QCOMPARE(Text(*FPage, "edtCashRegisterCode"), code);
    QCOMPARE(FPage->QRCode(), code);
    QCOMPARE(MemoLines(*FPage, "memResult"), QStringList{"Processing response: ok"});

    // A payment by the link: the link set and drawn before the amount.
    F.Fake->ClearLog();
    F.Fake->Answer(MethodId::QuentaCreatePayDataByCode, 0,
                   {{P::QuentaServerPaymentID, QStringLiteral("P2")},
                    {P::QuentaClientPaymentID, QStringLiteral("C2")}});
    Click(*FPage, "btnCreatePayDataByCode");
    // For a payment by the link, the link is set first, then the amount, then the call.
    QCOMPARE(F.Fake->Log(), QStringList({QStringLiteral("Set QuentaCashRegisterCode=") + code,
                                         "Set Summ1=10.5000", "Call QuentaCreatePayDataByCode"}));
    QCOMPARE(Text(*FPage, "edtServerPaymentID"), QStringLiteral("P2"));

    // The link comes from the driver and goes back to it with the page.
    F.Fake->Preset(P::QuentaCashRegisterCode, QStringLiteral("saved"));
    // UpdatePage reads the link from the driver into the field. UpdateObject writes the field back
    // to the driver.
    FPage->UpdatePage();
    QCOMPARE(Text(*FPage, "edtCashRegisterCode"), QStringLiteral("saved"));
    SetText(*FPage, "edtCashRegisterCode", QStringLiteral("typed"));
    FPage->UpdateObject();
    QCOMPARE(F.Fake->Get(P::QuentaCashRegisterCode).toString(), QStringLiteral("typed"));
}

// Showing an empty link keeps both the previous picture and the previous QR Code text, and makes
// no driver call.
void TestQuenta::showEmptyLinkKeepsPicture() {
    SetText(*FPage, "edtCashRegisterCode", QStringLiteral("https://a.test/1"));
    Click(*FPage, "btnShowCashRegisterCode");
    const QImage drawn = Shown(*FPage);
    SetText(*FPage, "edtCashRegisterCode", QString());
    Click(*FPage, "btnShowCashRegisterCode");
    QCOMPARE(Shown(*FPage), drawn);
    QCOMPARE(FPage->QRCode(), QStringLiteral("https://a.test/1"));
    QCOMPARE(F.Fake->Calls(), QStringList());
}

// The line width is PrintWidth / CharWidth in characters; 40 is used when GetFontMetrics fails or
// CharWidth is 0. 384 / 12 = 32 leaves 32 − 25 = 7 spare, so 3 spaces lead. With 40 the spare 15
// gives 7. In the last row 240 / 12 = 20 is shorter than the 31-character line, so no spaces are
// added. The amount appears exactly as typed.
void TestQuenta::printQr_data() {
    QTest::addColumn<int>("metricsCode");
    QTest::addColumn<int>("printWidth");
    QTest::addColumn<int>("charWidth");
    QTest::addColumn<QString>("sum");
    QTest::addColumn<QString>("line");
    // "Сумма к оплате: 10.50руб." is 25 characters.
    QTest::newRow("no metrics: 40") << 1 << 0 << 0 << "10.50"
                                    << "       Сумма к оплате: 10.50руб.";
    QTest::newRow("32 characters") << 0 << 384 << 12 << "10.50"
                                   << "   Сумма к оплате: 10.50руб.";
    QTest::newRow("zero char width: 40") << 0 << 384 << 0 << "10.50"
                                         << "       Сумма к оплате: 10.50руб.";
    QTest::newRow("longer than the line") << 0 << 240 << 12 << "1 000 000,5"
                                          << "Сумма к оплате: 1 000 000,5руб.";
}

void TestQuenta::printQr() {
    QFETCH(int, metricsCode);
    QFETCH(int, printWidth);
    QFETCH(int, charWidth);
    QFETCH(QString, sum);
    QFETCH(QString, line);
    SetText(*FPage, "edtCashRegisterCode", QStringLiteral("https://a.test/1"));
    Click(*FPage, "btnShowCashRegisterCode");
    SetText(*FPage, "edtSum", sum);
    // The preset BarCode stands for the caller's own value. The print sequence ends by setting it
    // back.
    F.Fake->Preset(P::BarCode, QStringLiteral("mine"));
    F.Fake->Answer(MethodId::GetFontMetrics, metricsCode,
                   {{P::PrintWidth, printWidth}, {P::CharWidth, charWidth}});
    Click(*FPage, "btnPrintQr");
    QCOMPARE(F.Fake->Log(), QStringList({"Set BarCode=https://a.test/1",
                                         "Set BarcodeType=3",
                                         "Set BarcodeStartBlockNumber=0",
                                         "Set BarcodeParameter1=0",
                                         "Set BarcodeParameter2=0",
                                         "Set BarcodeParameter3=7",
                                         "Set BarcodeParameter4=0",
                                         "Set BarcodeParameter5=1",
                                         "Set BarcodeAlignment=0",
                                         "Call LoadAndPrint2DBarcode",
                                         "Call WaitForPrinting",
                                         "Set StringForPrinting= ",
                                         "Call PrintString",
                                         "Call WaitForPrinting",
                                         "Set FontType=1",
                                         "Call GetFontMetrics",
                                         QStringLiteral("Set StringForPrinting=") + line,
                                         "Call PrintString",
                                         "Call WaitForPrinting",
                                         "Set StringQuantity=14",
                                         "Call FeedDocument",
                                         "Set BarCode=mine"}));
}

// TNotifierLog records enable and disable changes of the page's buttons. An empty list shows that
// nothing was toggled when no picture exists.
void TestQuenta::printNothingDrawn() {
    TNotifierLog notifier;
    Click(*FPage, "btnPrintQr");
    QCOMPARE(F.Fake->Log(), QStringList());
    // Not even the buttons were switched off.
    QCOMPARE(notifier.Changes, QList<bool>());
}

void TestQuenta::printFailsRestoresBarCode() {
    SetText(*FPage, "edtCashRegisterCode", QStringLiteral("https://a.test/1"));
    Click(*FPage, "btnShowCashRegisterCode");
    F.Fake->Preset(P::BarCode, QStringLiteral("mine"));
    // A nonzero result from the barcode call stops the sequence after that call. BarCode is still
    // restored and the button enabled again.
    F.Fake->Answer(MethodId::LoadAndPrint2DBarcode, 0x73);
    Click(*FPage, "btnPrintQr");
    QCOMPARE(F.Fake->Calls(), QStringList{"LoadAndPrint2DBarcode"});
    QCOMPARE(F.Fake->Log().last(), QStringLiteral("Set BarCode=mine"));
    QVERIFY(Find<QPushButton>(*FPage, "btnPrintQr")->isEnabled());
}

void TestQuenta::centerAligned_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("result");
    // Centering pads on the left only: (8 − 3) / 2 = 2 spaces, and nothing trails. Text as long as
    // or longer than the width comes back unchanged.
    QTest::newRow("odd gap rounds down") << "abc" << 8 << "  abc";
    QTest::newRow("exact") << "abc" << 3 << "abc";
    QTest::newRow("longer") << "abcdef" << 4 << "abcdef";
}

void TestQuenta::centerAligned() {
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QString, result);
    QCOMPARE(TfmQuenta::GetCenterAlignedString(text, width), result);
}

// One scale, the smaller of box/bitmap over width and height, applies to both sides, and the
// target starts at the box's top-left. Narrow: min(100/25, 240/25) = 4 gives 100×100. Wide:
// min(300/24, 120/24) = 5 gives 120×120.
void TestQuenta::drawRule_data() {
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QSize>("bitmap");
    QTest::addColumn<QRect>("target");
    // Scales that are exact in binary, so only the rule is tested.
    QTest::newRow("square box") << QSize(240, 240) << QSize(30, 30) << QRect(0, 0, 240, 240);
    QTest::newRow("narrow: the width decides")
        << QSize(100, 240) << QSize(25, 25) << QRect(0, 0, 100, 100);
    QTest::newRow("wide: the height decides")
        << QSize(300, 120) << QSize(24, 24) << QRect(0, 0, 120, 120);
    // 3.75 a pixel: 50 columns give 187.5, truncated.
    QTest::newRow("truncated") << QSize(240, 240) << QSize(50, 64) << QRect(0, 0, 187, 240);
}

void TestQuenta::drawRule() {
    QFETCH(QSize, box);
    QFETCH(QSize, bitmap);
    QFETCH(QRect, target);
    // The bitmap is all black, so the target's bottom-right pixel must be black. The pixel just
    // past each edge of the target, where it lies inside the box, must be white.
    QCOMPARE(QrDraw::Target(box, bitmap), target);
    // The box outside the target stays white.
    QImage bits(bitmap, QImage::Format_RGB32);
    bits.fill(Qt::black);
    const QImage picture = QrDraw::Picture(box, bits);
    QCOMPARE(picture.size(), box);
    QCOMPARE(picture.pixel(target.right(), target.bottom()), qRgb(0, 0, 0));
    if (target.right() + 1 < box.width())
        QCOMPARE(picture.pixel(target.right() + 1, 0), qRgb(255, 255, 255));
    if (target.bottom() + 1 < box.height())
        QCOMPARE(picture.pixel(0, target.bottom() + 1), qRgb(255, 255, 255));
}

void TestQuenta::bitmapHasQuietZone() {
    // Version 1 is 21 modules, plus 2 blank modules each side.
    const QImage b = QrDraw::Bitmap(QStringLiteral("HELLO"));
    // The 21 symbol modules occupy indices 2 to 22, so rows and columns 0, 1, 23 and 24 must be
    // white along their whole length.
    QCOMPARE(b.size(), QSize(25, 25));
    for (int i = 0; i < 25; ++i)
        for (int edge : {0, 1, 23, 24}) {
            QCOMPARE(b.pixel(i, edge), qRgb(255, 255, 255));
            QCOMPARE(b.pixel(edge, i), qRgb(255, 255, 255));
        }
    // The finder pattern's corner is dark, right inside the zone.
    QCOMPARE(b.pixel(2, 2), qRgb(0, 0, 0));
    QCOMPARE(b.pixel(22, 2), qRgb(0, 0, 0));
}

void TestQuenta::linkNotSaved() {
    // The link field carries tag 1000 and the amount field tag 0; the test checks only these two
    // values.
    QCOMPARE(ControlTag(Find<QLineEdit>(*FPage, "edtCashRegisterCode")), 1000);
    QCOMPARE(ControlTag(Find<QLineEdit>(*FPage, "edtSum")), 0);
}

// The page is a widget, so this test needs a full GUI application, unlike the payment test.
QTEST_MAIN(TestQuenta)
#include "tst_quenta.moc"
