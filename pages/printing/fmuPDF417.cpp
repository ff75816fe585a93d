/*
 * Builds a PDF417 symbol from the bytes held in FData, which start empty and are filled only
 * through GraphicsSteps, either from the file dialog or from OpenFile, with the status field
 * updated on the way. Printing hands those bytes to the driver as hex together with the symbol
 * settings read from the widgets, and then cuts the paper if asked. The separate cut button goes
 * through the same GraphicsSteps::Cut.
 */
#include "pages/printing/fmuPDF417.h"

#include "driver/untDriver.h"
#include "pages/printing/untGraphicsSteps.h"
#include "platform/LedgraErrors.h"
#include "platform/Translation.h"
#include "ui_fmuPDF417.h"

namespace {
// The size lists begin at 2, so a list index becomes a size by adding this: index 0 sends 2 and
// index 3 sends 5.
constexpr int kFirstModuleSize = 2; // the first item of the size lists
} // namespace

TfmPDF417::TfmPDF417(QWidget* parent) : TPage(parent), ui(std::make_unique<Ui::TfmPDF417>()) {
    ui->setupUi(this);
    ConnectButton(ui->btnOpenFile, [this] { btnOpenFileClick(); });
    ConnectButton(ui->btnPrint, [this] { btnPrintClick(); });
    ConnectButton(ui->btnCut, [this] { btnCutClick(); });
}

TfmPDF417::~TfmPDF417() = default;

void TfmPDF417::OpenFile(const QString& fileName) {
    GraphicsSteps::OpenCodeFile(fileName, FData, *ui->edtFileStatus);
}

void TfmPDF417::btnOpenFileClick() {
    GraphicsSteps::ChooseCodeFile(this, FData, *ui->edtFileStatus);
}

void TfmPDF417::btnPrintClick() {
    TDriver& d = Driver();
    d.SetBarcodeType(0);
    d.SetBlockDataHex(GraphicsSteps::BlockHex(FData));
    // The column count goes to the driver as the raw list index, while module width and symbol
    // height below are shifted by kFirstModuleSize.
    d.SetBarcodeParameter1(ui->cbColumns->currentIndex());
    d.SetBarcodeParameter2(ui->seRows->value());
    d.SetBarcodeParameter3(ui->cbModuleWidth->currentIndex() + kFirstModuleSize);
    d.SetBarcodeParameter4(ui->cbSymbolHeight->currentIndex() + kFirstModuleSize);
    d.SetBarcodeParameter5(ui->seErrorLevel->value());
    d.SetBarcodeAlignment(ui->cbBarcodeAlignment->currentIndex());
    // The optional cut comes only after the print command's result has passed through Check.
    Check(d.LoadAndPrint2DBarcode());
    if (ui->chbCutPaper->isChecked())
        GraphicsSteps::Cut(*this);
}

void TfmPDF417::btnCutClick() {
    GraphicsSteps::Cut(*this);
}
