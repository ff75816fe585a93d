/*
 * Prints barcodes that the printer renders itself, through PrintBarcodeUsingPrinter. The type list
 * is filled from kTypes, and each item carries its type code as item data. A single print sends
 * the edit's text with the chosen type. Printing all walks kSamples, putting a dashed separator
 * and a caption line before each sample. SetParams sends the line number, bar width, HRI position
 * and font once before printing, and Finish handles the optional cut and full-width bar
 * afterwards.
 */
#include "pages/printing/fmuPrintBarcodePrinter.h"

#include "driver/untDriver.h"
#include "pages/printing/untGraphicsSteps.h"
#include "platform/Translation.h"
#include "ui_fmuPrintBarcodePrinter.h"

namespace {

constexpr int kPause = 100; // ms after the cut
// Number of dashes in the separator printed before each sample.
constexpr int kSeparatorWidth = 35;

// The printer's barcode types: the list's text and the type's code.
struct TPrinterBarcode {
    const char* text;
    int code;
};
// The codes are not contiguous: after CODE128 (8) the next is PDF417 (10), and CODE32 is 20. For
// that reason the list index cannot stand in for the code.
constexpr TPrinterBarcode kTypes[] = {
    {"UPC-A", 0},
    {"UPC-E", 1},
    {"EAN13 (JAN)", 2},
    {"EAN8 (JAN)", 3},
    {"CODE39", 4},
    {"ITF", 5},
    {"CODABAR", 6},
    {"CODE93", 7},
    {"CODE128", 8},
    {"PDF417", 10},
    {"GS1 Omnidirectional", 11},
    {"GS1 Truncated", 12},
    {"GS1 Limited", 13},
    {"GS1 Expanded", 14},
    {"GS1 Stacked", 15},
    {"GS1 Stacked Omnidirectional", 16},
    {"GS1 Expanded Stacked", 17},
    {"CODE32", 20},
};

// "Печатать все штрих-коды": a caption, a type and sample data each. UPC-E
// carries only a UPC-A number whose zeros it can drop: its sample is the
// UPC-E of 0-12345-00006-5, check digit included.
struct TBarcodeSample {
    const char* caption;
    int code;
    const char* data;
};
// There is no CODE32 entry, so printing all covers every type in kTypes except that one.
constexpr TBarcodeSample kSamples[] = {
    {"UPC-A: ", 0, "123456789012"},
    {"UPC-E: ", 1, "01234565"},
    {"EAN13: ", 2, "123456789012"},
    {"EAN8: ", 3, "1234567"},
    {"CODE39: ", 4, "123456789012"},
    {"ITF25: ", 5, "123456789012"},
    {"CODABAR: ", 6, "A123456789012D"},
    {"CODE93: ", 7, "123456789012"},
    {"CODE128: ", 8, "123456789012"},
    {"PDF417: ", 10, "123456789012"},
    {"GS1 DataBar Omnidirectional: ", 11, "1234567890123"},
    {"GS1 DataBar Truncated: ", 12, "1234567890123"},
    {"GS1 DataBar Limited: ", 13, "1234567890123"},
    {"GS1 DataBar Expanded: ", 14, "123456789012"},
    {"GS1 DataBar Stacked: ", 15, "1234567890123"},
    {"GS1 DataBar Stacked Omnidirectional: ", 16, "1234567890123"},
    {"GS1 DataBar Expanded Stacked: ", 17, "123456789012"},
};

} // namespace

TfmPrintBarcodePrinter::TfmPrintBarcodePrinter(QWidget* parent)
    : TPage(parent), ui(std::make_unique<Ui::TfmPrintBarcodePrinter>()) {
    ui->setupUi(this);
    for (const TPrinterBarcode& t : kTypes)
        ui->cbBarcodeType->addItem(QString::fromLatin1(t.text), t.code);
    ui->cbBarcodeType->setCurrentIndex(0);
    ConnectButton(ui->btnPrintBarcode, [this] { btnPrintBarcodeClick(); });
    ConnectButton(ui->btnPrintAll, [this] { btnPrintAllClick(); });
}

TfmPrintBarcodePrinter::~TfmPrintBarcodePrinter() = default;

void TfmPrintBarcodePrinter::SetParams() {
    TDriver& d = Driver();
    d.SetLineNumber(ui->seLineNumber->value());
    d.SetBarWidth(ui->seBarWidth->value());
    d.SetHRIPosition(ui->seHRIPosition->value());
    d.SetFontType(ui->seFontType->value());
}

void TfmPrintBarcodePrinter::Finish() {
    // Here the cut comes before the full-width bar, which is the reverse of the order on the
    // Штрихкод page.
    if (ui->chbCutPaper->isChecked()) {
        GraphicsSteps::Cut(*this);
        GraphicsSteps::Pause(kPause);
    }
    if (ui->chbPrintMaxWidth->isChecked())
        GraphicsSteps::FullWidthBarLine(*this);
}

void TfmPrintBarcodePrinter::btnPrintBarcodeClick() {
    TDriver& d = Driver();
    SetParams();
    // The item's data, not its index, becomes the type: "PDF417" at index 9 sends 10.
    d.SetBarcodeType(ui->cbBarcodeType->currentData().toInt());
    d.SetBarCode(ui->edtBarcode->text());
    Check(d.PrintBarcodeUsingPrinter());
    Finish();
}

void TfmPrintBarcodePrinter::btnPrintAllClick() {
    TDriver& d = Driver();
    SetParams();
    // SetParams ran once above, so every sample uses the same line number, bar width, HRI position
    // and font. Each separator, caption and barcode result passes through Check.
    for (const TBarcodeSample& s : kSamples) {
        d.SetStringForPrinting(QString(kSeparatorWidth, QLatin1Char('-')));
        Check(d.PrintString());
        d.SetStringForPrinting(QString::fromLatin1(s.caption));
        Check(d.PrintString());
        d.SetBarcodeType(s.code);
        d.SetBarCode(QString::fromLatin1(s.data));
        Check(d.PrintBarcodeUsingPrinter());
    }
    Finish();
}
