/*
 * A wizard step for a static address over the USB network link. OnShow loads the address edits and
 * TCP port from the register. Next checks them, writes a static address with RNDIS on and WiFi
 * off, and stores the address and port on the controller for the RNDIS check.
 */
#include "wizard/search/fmuRNDISParams.h"

#include "wizard/frame/untController.h"
#include "wizard/frame/untWizardDriver.h"
#include "wizard/search/untNetSteps.h"

#include "ui_fmuRNDISParams.h"

using namespace Ledgra;

using namespace NetSteps;

TfmRNDISParams::TfmRNDISParams(QWidget* parent)
    : TParamPage(parent), ui(std::make_unique<Ui::TfmRNDISParams>()) {
    ui->setupUi(this);
    SetupAddressEdits(AddressEdits(ui.get()));
    SetupPortEdit(ui->edtPort);
}

TfmRNDISParams::~TfmRNDISParams() = default;

void TfmRNDISParams::OnShow() {
    {
        TDisconnectGuard disconnect;
        LoadAddressEdits(AddressEdits(ui.get()));
        ui->edtPort->setText(
            QString::number(TableReadInt(DeviceTable::Link, 1, LinkField::TcpPort)));
    }
    // Focus moves after the inner block, once the guard's scope has ended.
    ui->edtIP->setFocus();
}

void TfmRNDISParams::Next() {
    const TStaticAddress address = CheckedStaticAddress(AddressEdits(ui.get()));
    const int port = CheckedPort(ui->edtPort, ui->lblPort);

    TController& c = Controller();
    {
        TDisconnectGuard disconnect;
        TableWriteInt(DeviceTable::Link, 1, LinkField::TcpEnabled, 1);
        TableWriteInt(DeviceTable::Link, 1, LinkField::WiFiEnabled, 0);
        TableWriteInt(DeviceTable::Network, 1, NetworkField::AddressMode,
                      NetworkField::kAddressStatic);
        WriteStaticAddress(address);
        TableWriteInt(DeviceTable::Link, 1, LinkField::TcpPort, port);
        TableWriteInt(DeviceTable::Link, 1, LinkField::RndisEnabled, 1);
        // The LAN check takes the RNDIS endpoint from these two controller fields, not from the
        // register.
        c.IP = address.text;
        c.TCPPort = port;
    }
    c.SetNextPage("TfmCheckRNDIS");
    ShowInfo(this, QStringLiteral("Настройки RNDIS успешно записаны.\r\nПерезагрузите "
                                  "устройство и нажмите \"ОК\""));
}
