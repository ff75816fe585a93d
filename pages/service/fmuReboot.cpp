/*
 * Shows the reboot page and wires its one button to the driver's reboot command; the page keeps no
 * state.
 */
#include "pages/service/fmuReboot.h"

#include "driver/untDriver.h"
#include "platform/Translation.h"
#include "ui_fmuReboot.h"

TfmReboot::TfmReboot(QWidget* parent) : TPage(parent), ui(std::make_unique<Ui::TfmReboot>()) {
    ui->setupUi(this);
    ConnectButton(ui->btnRebootKKT, [] { Driver().RebootKKT(); });
}

TfmReboot::~TfmReboot() = default;
