/*
 * Runs the Quenta payment page: each button handler writes a heading to the log, sets driver
 * properties from the edits, calls one driver method through Check, and copies the results back
 * into the edits and the log. DrawQr keeps the text it draws in FQRCode and ignores empty text, so
 * the print button prints whatever was drawn last and does nothing before a first drawing. The
 * cash-register link moves between its edit and the driver in UpdatePage and UpdateObject.
 * Printing sets the driver's barcode properties for a QR Code and puts the caller's BarCode back
 * afterwards.
 */
#include "pages/quenta/fmuQuenta.h"

#include "common/RunHandler.h"
#include "driver/untDriver.h"
#include "driver/untUtil.h"
#include "pages/quenta/untQrDraw.h"
#include "platform/Translation.h"
#include "ui_fmuQuenta.h"

#include <QPixmap>
#include <iterator>

namespace {

// QuentaPayStatus 1..9 and their texts.
constexpr const char* kStatusTexts[] = {
    TrNoop("новый"),
    TrNoop("создан в процессинге"),
    TrNoop("в процессе выполнения в процессинге"),
    TrNoop("успешно выполнен"),
    TrNoop("ошибка"),
    TrNoop("отменен"),
    TrNoop("частично возвращен"),
    TrNoop("возвращен полностью"),
    TrNoop("в процессе возврата"),
};

// The printed code: a QR Code (as on the 2D barcode page), centred.
constexpr int kQrBarcodeType = 3;
// kQrModuleSize goes to BarcodeParameter3 and kQrParameter5 to BarcodeParameter5 in
// btnPrintQrClick; kFeedAfterCode is the StringQuantity of the feed that ends the print.
constexpr int kQrModuleSize = 7;
constexpr int kQrParameter5 = 1;
constexpr int kFeedAfterCode = 14;
// The print width when the font's metrics give none.
constexpr int kDefaultPrintWidth = 40;

} // namespace

TfmQuenta::TfmQuenta(QWidget* parent) : TPage(parent), ui(std::make_unique<Ui::TfmQuenta>()) {
    ui->setupUi(this);
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPixelSize(13);
    ui->memResult->setFont(font);
    ui->pbQr->setFixedSize(240, 240);
    // A null bitmap gives an all-white 240×240 picture, so the box starts blank.
    ui->pbQr->setPixmap(QPixmap::fromImage(QrDraw::Picture(ui->pbQr->size(), {})));
    // The link lives in the driver's saved parameters, not the page's.
    SetControlTag(ui->edtCashRegisterCode, 1000);
    ConnectButton(ui->btnCreatePayData, [this] { btnCreatePayDataClick(); });
    ConnectButton(ui->btnCreatePayDataByCode, [this] { btnCreatePayDataByCodeClick(); });
    ConnectButton(ui->btnGetStatus, [this] { btnGetStatusClick(); });
    ConnectButton(ui->btnCancel, [this] { btnCancelClick(); });
    ConnectButton(ui->btnRefund, [this] { btnRefundClick(); });
    ConnectButton(ui->btnCreateCashRegisterCode, [this] { btnCreateCashRegisterCodeClick(); });
    ConnectButton(ui->btnShowCashRegisterCode, [this] { btnShowCashRegisterCodeClick(); });
    // With nothing drawn the print button does nothing at all, so the
    // frame (which switches the buttons off) starts inside.
    connect(ui->btnPrintQr, &QAbstractButton::clicked, this, [this] { btnPrintQrClick(); });
}

TfmQuenta::~TfmQuenta() = default;

void TfmQuenta::UpdatePage() {
    ui->edtCashRegisterCode->setText(Driver().QuentaCashRegisterCode());
}

void TfmQuenta::UpdateObject() {
    Driver().SetQuentaCashRegisterCode(ui->edtCashRegisterCode->text());
}

QString TfmQuenta::StatusCodeToStr(int code) {
    // Codes 1 to 9 index kStatusTexts from 0 and are translated only here; 0, negative codes and
    // codes from 10 up give the unknown text.
    if (code >= 1 && code <= int(std::size(kStatusTexts)))
        return Tr(kStatusTexts[code - 1]);
    return Tr("Неизвестный");
}

QString TfmQuenta::GetCenterAlignedString(const QString& text, int width) {
    // Left padding only, half the spare room rounded down: "abc" at width 8 gets 2 spaces; text as
    // long as the width or longer comes back unchanged.
    if (width >= text.length())
        return QString((width - text.length()) / 2, QLatin1Char(' ')) + text;
    return text;
}

void TfmQuenta::AddLine(const QString& line) {
    ui->memResult->appendPlainText(QString(FIndent, QLatin1Char(' ')) + line);
}

void TfmQuenta::AddStatusLine() {
    const int code = Driver().QuentaPayStatus();
    AddLine(QStringLiteral("Pay status:%1 [%2]").arg(code).arg(StatusCodeToStr(code)));
}

void TfmQuenta::AddResponseLine(const QString& caption) {
    AddLine(caption + Driver().QuentaProcessingResponse());
}

void TfmQuenta::DrawQr(const QString& text) {
    // Empty text leaves both the picture and FQRCode as they were.
    if (text.isEmpty())
        return;
    FQRCode = text;
    ui->pbQr->setPixmap(
        QPixmap::fromImage(QrDraw::Picture(ui->pbQr->size(), QrDraw::Bitmap(text))));
}

int TfmQuenta::GetPrintWidth() {
    // Font 1 is set before its metrics are read, and the driver keeps it afterwards; a failed read
    // gives 40 characters. PrintWidth 576 with CharWidth 12 gives 48.
    Driver().SetFontType(1);
    if (Driver().GetFontMetrics() != 0)
        return kDefaultPrintWidth;
    // A register that gives no character width leaves the default width.
    const int charWidth = Driver().CharWidth();
    if (charWidth <= 0)
        return kDefaultPrintWidth;
    return Driver().PrintWidth() / charWidth;
}

void TfmQuenta::btnCreatePayDataClick() {
    AddLine(QStringLiteral("CREATE PAY DATA"));
    ui->edtServerPaymentID->clear();
    ui->edtClientPaymentID->clear();
    // A sum GetSumm refuses raises here, before any driver call, leaving both ID edits cleared.
    Driver().SetSumm1(GetSumm(ui->edtSum->text(), QStringLiteral("Summ1")));
    // A non-zero result ends the handler here, so the IDs stay empty and the previous code stays
    // drawn.
    Check(Driver().QuentaCreatePayData());
    ui->edtServerPaymentID->setText(Driver().QuentaServerPaymentID());
    ui->edtClientPaymentID->setText(Driver().QuentaClientPaymentID());
    // The payment code drawn is the driver's BarCode after the call.
    DrawQr(Driver().BarCode());
    AddResponseLine();
}

void TfmQuenta::btnCreatePayDataByCodeClick() {
    AddLine(QStringLiteral("CREATE PAY DATA BY CODE"));
    ui->edtServerPaymentID->clear();
    ui->edtClientPaymentID->clear();
    Driver().SetQuentaCashRegisterCode(ui->edtCashRegisterCode->text());
    // The link from the edit is drawn before the payment is created, so it stays shown even when
    // the creation fails.
    DrawQr(ui->edtCashRegisterCode->text());
    Driver().SetSumm1(GetSumm(ui->edtSum->text(), QStringLiteral("Summ1")));
    Check(Driver().QuentaCreatePayDataByCode());
    ui->edtServerPaymentID->setText(Driver().QuentaServerPaymentID());
    ui->edtClientPaymentID->setText(Driver().QuentaClientPaymentID());
    AddResponseLine();
}

void TfmQuenta::btnGetStatusClick() {
    AddLine(QStringLiteral("STATUS"));
    Check(Driver().QuentaGetPayStatus());
    AddStatusLine();
    AddLine(QStringLiteral("Is status final: ") +
            (Driver().QuentaIsStatusFinal() ? QStringLiteral("True") : QStringLiteral("False")));
    AddResponseLine();
}

void TfmQuenta::btnCancelClick() {
    AddLine(QStringLiteral("CANCEL"));
    Check(Driver().QuentaCancel());
    AddStatusLine();
    AddResponseLine(QStringLiteral("Processing respnose: "));
}

void TfmQuenta::btnRefundClick() {
    AddLine(QStringLiteral("REFUND"));
    // The refund uses the server ID as it stands in the edit, which the operator may have changed
    // since the payment was created.
    Driver().SetQuentaServerPaymentID(ui->edtServerPaymentID->text());
    Driver().SetSumm1(GetSumm(ui->edtSum->text(), QStringLiteral("Summ1")));
    Check(Driver().QuentaRefund());
    AddStatusLine();
    AddResponseLine();
}

void TfmQuenta::btnCreateCashRegisterCodeClick() {
    ui->edtCashRegisterCode->clear();
    Check(Driver().QuentaCreateCashRegisterCode());
    DrawQr(Driver().QuentaCashRegisterCode());
    ui->edtCashRegisterCode->setText(Driver().QuentaCashRegisterCode());
    Driver().SaveParams(); // the driver keeps the link; its result is not judged
    AddResponseLine();
}

void TfmQuenta::btnShowCashRegisterCodeClick() {
    DrawQr(ui->edtCashRegisterCode->text());
}

void TfmQuenta::btnPrintQrClick() {
    // Nothing drawn yet: no print and no message.
    if (FQRCode.isEmpty())
        return;
    RunProtected([this] {
        // The caller's BarCode comes back, also when a step fails.
        struct Restore {
            QString barCode;
            ~Restore() {
                // The catch keeps an exception from leaving the destructor, which while unwinding
                // from a failed Check would end the program.
                try {
                    Driver().SetBarCode(barCode);
                } catch (const std::exception&) {
                    // No driver object to give the value back to.
                }
            }
        } restore{Driver().BarCode()};
        TDriver& d = Driver();
        // All nine barcode properties are set here, so none keeps a value from an earlier call.
        d.SetBarCode(FQRCode);
        d.SetBarcodeType(kQrBarcodeType);
        d.SetBarcodeStartBlockNumber(0);
        d.SetBarcodeParameter1(0);
        d.SetBarcodeParameter2(0);
        d.SetBarcodeParameter3(kQrModuleSize);
        d.SetBarcodeParameter4(0);
        d.SetBarcodeParameter5(kQrParameter5);
        d.SetBarcodeAlignment(0);
        // Each print step waits for the register before the next; a failure at any step leaves the
        // lambda and skips the rest.
        Check(d.LoadAndPrint2DBarcode());
        Check(d.WaitForPrinting());
        // A line of one space leaves a blank line between the code and the sum.
        d.SetStringForPrinting(QStringLiteral(" "));
        Check(d.PrintString());
        Check(d.WaitForPrinting());
        const QString line = GetCenterAlignedString(
            Tr("Сумма к оплате: ") + ui->edtSum->text() + Tr("руб."), GetPrintWidth());
        d.SetStringForPrinting(line);
        Check(d.PrintString());
        Check(d.WaitForPrinting());
        d.SetStringQuantity(kFeedAfterCode);
        Check(d.FeedDocument());
    });
}
