#pragma once
// The page "Штрихкод 2": barcodes drawn by the printer itself, one or a
// sample of every type.

#include "shell/untPages.h"

#include <memory>

namespace Ui {
class TfmPrintBarcodePrinter;
}

class TfmPrintBarcodePrinter : public TPage {
    Q_OBJECT
public:
    explicit TfmPrintBarcodePrinter(QWidget* parent = nullptr);
    ~TfmPrintBarcodePrinter() override;

private:
    void btnPrintBarcodeClick();
    void btnPrintAllClick();
    void SetParams();
    void Finish();

    std::unique_ptr<Ui::TfmPrintBarcodePrinter> ui;
};
