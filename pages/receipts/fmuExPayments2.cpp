/*
 * Builds the legacy receipt page's extra payments dialog by handing its twelve edits, sums 5 to
 * 16, to TExPaymentsForm::Setup, and keeps the one dialog in a guarded pointer.
 */
#include "pages/receipts/fmuExPayments2.h"

#include "platform/Translation.h"
#include "ui_fmuExPayments2.h"

#include <QPointer>

namespace {
// QPointer turns null once the dialog is deleted, so ExPayments2Dialog then returns nullptr.
QPointer<TfmExPayments2> gExPayments2;
} // namespace

TfmExPayments2::TfmExPayments2(QWidget* parent)
    : TExPaymentsForm(parent), ui(std::make_unique<Ui::TfmExPayments2>()) {
    ui->setupUi(this);
    Setup(QStringLiteral("fmExPayments2"), 5,
          {ui->edtSumm5, ui->edtSumm6, ui->edtSumm7, ui->edtSumm8, ui->edtSumm9, ui->edtSumm10,
           ui->edtSumm11, ui->edtSumm12, ui->edtSumm13, ui->edtSumm14, ui->edtSumm15,
           ui->edtSumm16},
          ui->btnOK);
}

TfmExPayments2::~TfmExPayments2() = default;

TfmExPayments2* ExPayments2Dialog() {
    return gExPayments2;
}

void CreateExPayments2Dialog(QWidget* parent) {
    if (!gExPayments2)
        gExPayments2 = new TfmExPayments2(parent);
}
