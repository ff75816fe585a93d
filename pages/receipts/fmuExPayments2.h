#pragma once
// The dialog "Доп. типы оплаты" of the legacy receipt page: sums 5 to 16.

#include "pages/receipts/fmuExPayments.h"

namespace Ui {
class TfmExPayments2;
}

class TfmExPayments2 : public TExPaymentsForm {
    Q_OBJECT
public:
    explicit TfmExPayments2(QWidget* parent = nullptr);
    ~TfmExPayments2() override;

private:
    std::unique_ptr<Ui::TfmExPayments2> ui;
};

// The one dialog made at start-up; nullptr before.
TfmExPayments2* ExPayments2Dialog();
// Start-up hook: makes the one dialog, owned by the main window.
void CreateExPayments2Dialog(QWidget* parent);
