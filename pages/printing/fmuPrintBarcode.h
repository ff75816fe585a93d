#pragma once
// The page "Штрихкод": one-dimensional barcodes drawn by the driver as lines
// or as graphics, and the EAN-13 barcode.

#include "shell/untPages.h"

#include <memory>

namespace Ui {
class TfmPrintBarcode;
}

class TfmPrintBarcode : public TPage {
    Q_OBJECT
public:
    explicit TfmPrintBarcode(QWidget* parent = nullptr);
    ~TfmPrintBarcode() override;
    void Initialize() override;

private:
    void btnPrintBarCodeClick();
    void btnPrintBarcodeLineClick();
    void btnPrintBarcodeGraphClick();
    void SetBarcode();
    void CutIfChecked();

    std::unique_ptr<Ui::TfmPrintBarcode> ui;
};
