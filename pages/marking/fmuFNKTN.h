#pragma once
// The page "КТ": the product code of the fiscal data format 1.05 for the
// current item, of the chosen marking type, as text or hexadecimal bytes.

#include "shell/untPages.h"

#include <memory>

namespace Ui {
class TfmFNKTN;
}

class TfmFNKTN : public TPage {
    Q_OBJECT
public:
    explicit TfmFNKTN(QWidget* parent = nullptr);
    ~TfmFNKTN() override;

private:
    void MarkingTypeChanged();
    void btnFNSendItemCodeDataClick();

    std::unique_ptr<Ui::TfmFNKTN> ui;
};
