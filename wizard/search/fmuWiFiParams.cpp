/*
 * A wizard step for the register's WiFi link. OnShow reads the network name, password, DHCP mode,
 * address strings and TCP port from the register. Next checks the port and, without DHCP, every
 * address edit, then writes them back with TCP and WiFi on and RNDIS off. Ticking DHCP disables
 * the address edits, and Next leads to the exchange-state page rather than to a link check.
 */
#include "wizard/search/fmuWiFiParams.h"

#include "wizard/frame/untController.h"
#include "wizard/frame/untWizardDriver.h"
#include "wizard/search/untNetSteps.h"

#include "ui_fmuWiFiParams.h"

using namespace Ledgra;

using namespace NetSteps;

TfmWiFiParams::TfmWiFiParams(QWidget* parent)
    : TParamPage(parent), ui(std::make_unique<Ui::TfmWiFiParams>()) {
    ui->setupUi(this);
    SetupAddressEdits(AddressEdits(ui.get()));
    SetupPortEdit(ui->edtPort);
    connect(ui->chkDHCP, &QCheckBox::toggled, this, [this] { UpdateDHCP(); });
    UpdateDHCP();
}

TfmWiFiParams::~TfmWiFiParams() = default;

void TfmWiFiParams::UpdateDHCP() {
    EnableAddressEdits(AddressEdits(ui.get()), !ui->chkDHCP->isChecked());
}

void TfmWiFiParams::OnShow() {
    TDisconnectGuard disconnect;
    ui->edtWiFiName->setText(TableReadStr(DeviceTable::Link, 1, LinkField::WiFiName));
    ui->edtWiFiPassword->setText(TableReadStr(DeviceTable::Link, 1, LinkField::WiFiPassword));
    // The WiFi table uses the same DHCP mode values as the wired network table.
    ui->chkDHCP->setChecked(TableReadInt(DeviceTable::WiFi, 1, WiFiField::AddressMode) ==
                            NetworkField::kAddressDhcp);
    // WiFi addresses are kept as text fields, unlike the wired address, so they are read and
    // written as strings.
    ui->edtIP->setText(TableReadStr(DeviceTable::WiFi, 1, WiFiField::Address));
    ui->edtMask->setText(TableReadStr(DeviceTable::WiFi, 1, WiFiField::Mask));
    ui->edtGateway->setText(TableReadStr(DeviceTable::WiFi, 1, WiFiField::Gateway));
    ui->edtDNS->setText(TableReadStr(DeviceTable::WiFi, 1, WiFiField::Dns));
    ui->edtPort->setText(QString::number(TableReadInt(DeviceTable::Link, 1, LinkField::TcpPort)));
}

void TfmWiFiParams::Next() {
    // Everything typed is checked before the first write.
    const bool dhcp = ui->chkDHCP->isChecked();
    const int port = CheckedPort(ui->edtPort, ui->lblPort);
    const TAddressEdits edits = AddressEdits(ui.get());
    // Each edit is checked together with its own label, and with DHCP on none of them is checked.
    if (!dhcp)
        for (auto [edit, label] : {std::pair{edits.ip, edits.lblIP},
                                   {edits.mask, edits.lblMask},
                                   {edits.gateway, edits.lblGateway},
                                   {edits.dns, edits.lblDNS}})
            CheckedAddress(edit, label);

    {
        TDisconnectGuard disconnect;
        TableWriteInt(DeviceTable::Link, 1, LinkField::TcpEnabled, 1);
        TableWriteInt(DeviceTable::Link, 1, LinkField::WiFiEnabled, 1);
        // The name and password are written as typed, without the trimming the addresses get
        // below.
        TableWriteStr(DeviceTable::Link, 1, LinkField::WiFiName, ui->edtWiFiName->text());
        TableWriteStr(DeviceTable::Link, 1, LinkField::WiFiPassword, ui->edtWiFiPassword->text());
        if (dhcp) {
            TableWriteInt(DeviceTable::WiFi, 1, WiFiField::AddressMode, NetworkField::kAddressDhcp);
        } else {
            TableWriteInt(DeviceTable::WiFi, 1, WiFiField::AddressMode,
                          NetworkField::kAddressStatic);
            TableWriteStr(DeviceTable::WiFi, 1, WiFiField::Address, ui->edtIP->text().trimmed());
            TableWriteStr(DeviceTable::WiFi, 1, WiFiField::Mask, ui->edtMask->text().trimmed());
            TableWriteStr(DeviceTable::WiFi, 1, WiFiField::Gateway,
                          ui->edtGateway->text().trimmed());
            TableWriteStr(DeviceTable::WiFi, 1, WiFiField::Dns, ui->edtDNS->text().trimmed());
        }
        // Only the WiFi path keeps WiFi on; RNDIS is turned off as in the Ethernet step.
        TableWriteInt(DeviceTable::Link, 1, LinkField::RndisEnabled, 0);
        TableWriteInt(DeviceTable::Link, 1, LinkField::TcpPort, port);
    }
    // No link check follows WiFi: the operator goes on to the documents still
    // waiting for the operator's server.
    Controller().SetNextPage("TfmOFDExchangeState");
    // The message follows the writes, so it appears only when all of them have returned.
    ShowInfo(this, QStringLiteral("Настройки WiFi успешно записаны.\r\nПерезагрузите "
                                  "устройство и нажмите \"ОК\""));
}
