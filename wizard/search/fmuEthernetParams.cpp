/*
 * A wizard step for the register's wired network settings. OnShow fills the DHCP box, the address
 * edits and the TCP port from the register's tables. Next checks the typed values, writes the link
 * and network tables, and for a static address records the address and port on the controller
 * before going to the Ethernet check page. Ticking DHCP disables the address edits.
 */
#include "wizard/search/fmuEthernetParams.h"

#include "wizard/frame/untController.h"
#include "wizard/frame/untWizardDriver.h"
#include "wizard/search/untNetSteps.h"

#include "ui_fmuEthernetParams.h"

using namespace Ledgra;

using namespace NetSteps;

TfmEthernetParams::TfmEthernetParams(QWidget* parent)
    : TParamPage(parent), ui(std::make_unique<Ui::TfmEthernetParams>()) {
    ui->setupUi(this);
    SetupAddressEdits(AddressEdits(ui.get()));
    SetupPortEdit(ui->edtPort);
    connect(ui->chkDHCP, &QCheckBox::toggled, this, [this] { UpdateDHCP(); });
    // Run once so the edits match the box before any toggle.
    UpdateDHCP();
}

TfmEthernetParams::~TfmEthernetParams() = default;

void TfmEthernetParams::UpdateDHCP() {
    EnableAddressEdits(AddressEdits(ui.get()), !ui->chkDHCP->isChecked());
}

void TfmEthernetParams::OnShow() {
    TDisconnectGuard disconnect;
    ui->chkDHCP->setChecked(TableReadInt(DeviceTable::Network, 1, NetworkField::AddressMode) ==
                            NetworkField::kAddressDhcp);
    LoadAddressEdits(AddressEdits(ui.get()));
    ui->edtPort->setText(QString::number(TableReadInt(DeviceTable::Link, 1, LinkField::TcpPort)));
}

void TfmEthernetParams::Next() {
    // Everything typed is checked before the first write.
    const bool dhcp = ui->chkDHCP->isChecked();
    const int port = CheckedPort(ui->edtPort, ui->lblPort);
    TStaticAddress address;
    // With DHCP on, the address edits are neither checked nor written.
    if (!dhcp)
        address = CheckedStaticAddress(AddressEdits(ui.get()));

    TController& c = Controller();
    {
        TDisconnectGuard disconnect;
        // Wired TCP is on, WiFi is off here and RNDIS is off below, so only the wired link stays
        // enabled.
        TableWriteInt(DeviceTable::Link, 1, LinkField::TcpEnabled, 1);
        TableWriteInt(DeviceTable::Link, 1, LinkField::WiFiEnabled, 0);
        if (dhcp) {
            TableWriteInt(DeviceTable::Network, 1, NetworkField::AddressMode,
                          NetworkField::kAddressDhcp);
            // Under DHCP the controller's IP and TCPPort keep their old values; the LAN check
            // reads the address from the register instead.
            c.DHCP = true;
        } else {
            TableWriteInt(DeviceTable::Network, 1, NetworkField::AddressMode,
                          NetworkField::kAddressStatic);
            WriteStaticAddress(address);
            c.DHCP = false;
            c.IP = address.text;
            c.TCPPort = port;
        }
        TableWriteInt(DeviceTable::Link, 1, LinkField::TcpPort, port);
        TableWriteInt(DeviceTable::Link, 1, LinkField::RndisEnabled, 0);
    }
    // Set only after every write has returned, so a write that throws leaves the next page unset
    // by this call.
    c.SetNextPage("TfmCheckEthernet");
    ShowInfo(this, QStringLiteral("Настройки Ethernet успешно записаны.\r\nПерезагрузите "
                                  "устройство и нажмите \"ОК\""));
}
