/*
 * Prints one-dimensional barcodes in three ways: PrintBarCode from the text alone, and
 * PrintBarcodeLine and PrintBarcodeGraph with type, bar width, alignment and text placement taken
 * from the widgets. SetBarcode has to run before the line and graphics commands, because it sets
 * the receipt ribbon and the line number they use. Each print can be followed by a full-width bar
 * and then by a cut with pauses around it. Initialize refills the alignment list with translated
 * names.
 */
#include "pages/printing/fmuPrintBarcode.h"

#include "driver/untDriver.h"
#include "pages/printing/untGraphicsSteps.h"
#include "platform/Translation.h"
#include "ui_fmuPrintBarcode.h"

namespace {
constexpr int kPause = 100; // ms around the cut and after the bar
} // namespace

TfmPrintBarcode::TfmPrintBarcode(QWidget* parent)
    : TPage(parent), ui(std::make_unique<Ui::TfmPrintBarcode>()) {
    ui->setupUi(this);
    ConnectButton(ui->btnPrintBarCode, [this] { btnPrintBarCodeClick(); });
    ConnectButton(ui->btnPrintBarcodeLine, [this] { btnPrintBarcodeLineClick(); });
    ConnectButton(ui->btnPrintBarcodeGraph, [this] { btnPrintBarcodeGraphClick(); });
}

TfmPrintBarcode::~TfmPrintBarcode() = default;

void TfmPrintBarcode::Initialize() {
    ui->cbBarcodeAlignment->clear();
    // The three names form one translated string split at CR LF, so the translation must keep both
    // separators to yield three items in the order centre, left, right.
    ui->cbBarcodeAlignment->addItems(
        Tr("По центру\r\nВлево\r\nВправо").split(QStringLiteral("\r\n")));
    ui->cbBarcodeAlignment->setCurrentIndex(0);
}

// Does nothing unless the cut box is ticked.
void TfmPrintBarcode::CutIfChecked() {
    if (!ui->chbCutPaper->isChecked())
        return;
    GraphicsSteps::Pause(kPause);
    GraphicsSteps::Cut(*this);
    GraphicsSteps::Pause(kPause);
}

void TfmPrintBarcode::btnPrintBarCodeClick() {
    TDriver& d = Driver();
    d.SetBarCode(ui->edtBarcode->text());
    Check(d.PrintBarCode());
    // The full-width bar is printed before CutIfChecked, so it comes ahead of the cut.
    if (ui->chbPrintMaxWidth->isChecked()) {
        GraphicsSteps::FullWidthBarLine(*this);
        GraphicsSteps::Pause(kPause);
    }
    CutIfChecked();
}

// Only the line and graphics prints call this. PrintBarCode therefore uses whatever ribbon and
// line number the driver already holds.
void TfmPrintBarcode::SetBarcode() {
    TDriver& d = Driver();
    d.SetUseReceiptRibbon(true);
    d.SetLineNumber(ui->seLineNumber->value());
}

void TfmPrintBarcode::btnPrintBarcodeLineClick() {
    TDriver& d = Driver();
    SetBarcode();
    d.SetBarCode(ui->edtBarcode->text());
    d.SetBarcodeType(ui->cbBarcodeType->currentIndex());
    d.SetBarWidth(ui->seBarWidth->value());
    d.SetBarcodeAlignment(ui->cbBarcodeAlignment->currentIndex());
    d.SetPrintBarcodeText(ui->cbPrintBarcodeText->currentIndex());
    d.SetLineSwapBytes(ui->chbLineSwapBytes->isChecked());
    Check(d.PrintBarcodeLine());
    if (ui->chbPrintMaxWidth->isChecked()) {
        GraphicsSteps::FullWidthBarLine(*this);
        GraphicsSteps::Pause(kPause);
    }
    CutIfChecked();
}

void TfmPrintBarcode::btnPrintBarcodeGraphClick() {
    TDriver& d = Driver();
    SetBarcode();
    // Only the graphics variant sends a first line number.
    d.SetFirstLineNumber(ui->seFirstLineNumber->value());
    d.SetBarCode(ui->edtBarcode->text());
    d.SetBarcodeType(ui->cbBarcodeType->currentIndex());
    d.SetBarWidth(ui->seBarWidth->value());
    d.SetBarcodeAlignment(ui->cbBarcodeAlignment->currentIndex());
    d.SetPrintBarcodeText(ui->cbPrintBarcodeText->currentIndex());
    Check(d.PrintBarcodeGraph());
    // The graphics variant draws its full-width bar with FullWidthBarGraphics and adds no pause
    // after it, unlike the other two prints.
    if (ui->chbPrintMaxWidth->isChecked())
        GraphicsSteps::FullWidthBarGraphics(*this);
    CutIfChecked();
}
