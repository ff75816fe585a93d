/*
 * Shows the register's own text for an error code: the spin box value is set on the driver as the
 * code, then ReadErrorDescription fetches the text for it.
 */
#include "pages/periph/fmuCashCore.h"

#include "driver/untDriver.h"
#include "platform/Translation.h"
#include "ui_fmuCashCore.h"

TfmCashCore::TfmCashCore(QWidget* parent) : TPage(parent), ui(std::make_unique<Ui::TfmCashCore>()) {
    ui->setupUi(this);
    ConnectButton(ui->btnReadErrorDescription, [this] { btnReadErrorDescriptionClick(); });
}

TfmCashCore::~TfmCashCore() = default;

void TfmCashCore::btnReadErrorDescriptionClick() {
    TDriver& d = Driver();
    d.SetErrorCode(ui->seErrorCode->value());
    // A refusal keeps the text shown before.
    if (d.ReadErrorDescription() == 0)
        ui->edtErrorDescription->setText(d.ErrorDescription());
}
