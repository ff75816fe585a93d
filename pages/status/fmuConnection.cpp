/*
 * Edits the driver's connection settings. Initialize fills the combos, and the driver's current
 * values are copied into the controls when the page is shown. Each button handler writes the
 * relevant controls into the driver before its call, then runs UpdatePage to mirror the driver's
 * connected state in a check box. The TCP port fields are enabled only for the TCP socket port
 * type; the port is entered as a code and shown beside its real number.
 */
#include "pages/status/fmuConnection.h"

#include "common/RunHandler.h"
#include "driver/DeviceFacts.h"
#include "driver/untDriver.h"
#include "driver/untUtil.h"
#include "platform/Translation.h"
#include "ui_fmuConnection.h"

#include <QShowEvent>

namespace {

constexpr int kComCount = 256;

struct PortNumberItem {
    const char* text;
    int value;
};
const PortNumberItem kPortNumbers[] = {
    {TrNoop("RS-232"), Ledgra::DevicePort::Rs232},
    {TrNoop("Bluetooth"), Ledgra::DevicePort::Bluetooth},
    {TrNoop("USB"), Ledgra::DevicePort::Usb},
    {TrNoop("WiFi"), Ledgra::DevicePort::WiFi},
    {TrNoop("TCP socket"), Ledgra::DevicePort::TcpSocket},
};

} // namespace

TfmConnection::TfmConnection(QWidget* parent)
    : TPage(parent), ui(std::make_unique<Ui::TfmConnection>()) {
    ui->setupUi(this);
    // The link's state is the driver's, never a saved setting.
    SetControlTag(ui->chkConnected, 1000);

    connect(ui->cbPortNumber, &QComboBox::currentIndexChanged, this,
            [this] { cbPortNumberChange(); });
    ConnectButton(ui->btnConnect, [this] { btnConnectClick(); });
    ConnectButton(ui->btnDisconnect, [this] { btnDisconnectClick(); });
    ConnectButton(ui->btnGetExchangeParam, [this] { btnGetExchangeParamClick(); });
    ConnectButton(ui->btnSetExchangeParam, [this] { btnSetExchangeParamClick(); });
    ConnectButton(ui->chkConnected, [this] { chkConnectedClick(); });
    // The three waits differ in their method only.
    const std::pair<QPushButton*, int (TLedgra::*)()> waits[] = {
        {ui->btnWaitConnection, &TLedgra::WaitConnection},
        {ui->btnWaitForPrinting, &TLedgra::WaitForPrinting},
        {ui->btnWaitForCheckClose, &TLedgra::WaitForCheckClose},
    };
    for (const auto& w : waits)
        ConnectButton(w.first, [this, method = w.second] { Wait(method); });
    // Sets the TCP fields for the combo's state at construction; Initialize repeats this after
    // refilling.
    cbPortNumberChange();
}

TfmConnection::~TfmConnection() = default;

void TfmConnection::Initialize() {
    QStringList ports;
    for (int i = 1; i <= kComCount; ++i)
        ports << QStringLiteral("COM%1").arg(i);
    ui->cbCOMNumber->clear();
    ui->cbCOMNumber->addItems(ports);

    ui->cbPortNumber->clear();
    for (const PortNumberItem& item : kPortNumbers)
        ui->cbPortNumber->addItem(Tr(item.text), item.value);
    ui->cbPortNumber->setCurrentIndex(0);
    cbPortNumberChange();
}

void TfmConnection::UpdatePage() {
    // As in FormShow, no driver object is asked for while none exists.
    if (DriverExists())
        ui->chkConnected->setChecked(Driver().Connected());
}

void TfmConnection::showEvent(QShowEvent* event) {
    TPage::showEvent(event);
    // Runs only for shows the application makes, not for ones the window system reports.
    if (!event->spontaneous())
        RunHandler(this, [this] { FormShow(); });
}

void TfmConnection::FormShow() {
    // Showing the page never creates the driver object.
    if (!DriverExists())
        return;
    TDriver& d = Driver();
    ui->seTimeout->setValue(d.Timeout());
    ui->cbBaudRate->setCurrentIndex(d.BaudRate());
    ui->cbCOMNumber->setCurrentIndex(d.ComNumber() - 1);
    ui->edtTCPPortReal->setText(QString::number(d.TCPPort()));
    // The spin box holds the port's code; TCPPort decodes it for the driver.
    ui->seTCPPortCode->setValue(EncodeTCPPort(d.TCPPort()));
    ui->seConnectionTimeout->setValue(d.ConnectionTimeout());
}

void TfmConnection::cbPortNumberChange() {
    const bool tcp = PortNumber() == Ledgra::DevicePort::TcpSocket;
    const QList<QWidget*> fields{ui->lblTCPPortCode, ui->seTCPPortCode, ui->lblTCPPortReal,
                                 ui->edtTCPPortReal};
    for (QWidget* w : fields)
        w->setEnabled(tcp);
}

int TfmConnection::PortNumber() const {
    return ui->cbPortNumber->currentData().toInt();
}

int TfmConnection::TCPPort() const {
    return DecodeTCPPort(ui->seTCPPortCode->value());
}

void TfmConnection::btnConnectClick() {
    TDriver& d = Driver();
    // The settings go to the driver before Connect so that the link uses them.
    d.SetComNumber(ui->cbCOMNumber->currentIndex() + 1);
    d.SetBaudRate(ui->cbBaudRate->currentIndex());
    d.SetTimeout(ui->seTimeout->value());
    d.SetTCPPort(TCPPort());
    d.Connect();
    UpdatePage();
}

void TfmConnection::btnDisconnectClick() {
    Driver().Disconnect();
    UpdatePage();
}

void TfmConnection::btnGetExchangeParamClick() {
    TDriver& d = Driver();
    d.SetPortNumber(PortNumber());
    // The controls take the driver's values only when the read returns 0; otherwise they keep what
    // was entered.
    if (d.GetExchangeParam() == 0) {
        ui->seTimeout->setValue(d.Timeout());
        ui->cbBaudRate->setCurrentIndex(d.BaudRate());
        ui->seTCPPortCode->setValue(EncodeTCPPort(d.TCPPort()));
    }
    UpdatePage();
}

void TfmConnection::btnSetExchangeParamClick() {
    TDriver& d = Driver();
    d.SetTimeout(ui->seTimeout->value());
    d.SetBaudRate(ui->cbBaudRate->currentIndex());
    d.SetTCPPort(TCPPort());
    d.SetPortNumber(PortNumber());
    d.SetExchangeParam();
    UpdatePage();
}

void TfmConnection::chkConnectedClick() {
    Driver().SetConnected(ui->chkConnected->isChecked());
    UpdatePage();
}

void TfmConnection::Wait(int (TLedgra::*method)()) {
    TDriver& d = Driver();
    // Each wait uses the timeout from its own spin box, set before the call.
    d.SetConnectionTimeout(ui->seConnectionTimeout->value());
    (d.*method)();
    UpdatePage();
}
