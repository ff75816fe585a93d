/*
 * Builds the cash drawer page: the button passes the spin box's number to the driver before
 * OpenDrawer, which takes no argument.
 */
#include "pages/service/fmuCashDrawer.h"

#include "driver/untDriver.h"
#include "platform/Translation.h"
#include "ui_fmuCashDrawer.h"

TfmCashDrawer::TfmCashDrawer(QWidget* parent)
    : TPage(parent), ui(std::make_unique<Ui::TfmCashDrawer>()) {
    ui->setupUi(this);
    ConnectButton(ui->btnOpenDrawer, [this] {
        TDriver& d = Driver();
        d.SetDrawerNumber(ui->seDrawerNumber->value());
        d.OpenDrawer();
    });
}

TfmCashDrawer::~TfmCashDrawer() = default;
