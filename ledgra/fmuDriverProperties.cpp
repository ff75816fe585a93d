/*
 * Edits the connection settings of an ILedgra object through a TLedgra wrapper around it. The
 * constructor fills the choice lists: connection types, serial ports from Platform::PortMap and
 * baud rates by code. Load then copies the object's current settings into the controls.
 * UpdateControls enables only the controls that matter for the chosen connection type. Apply
 * checks the password and writes every setting back. Both OK and "check connection" go through
 * Apply, so a check stores the settings on the object even if the dialog is then cancelled.
 */
#include "ledgra/fmuDriverProperties.h"

#include "driver/DeviceFacts.h"
#include "driver/TLedgra.h"
#include "ledgra/LedgraSettings.h"
#include "platform/PortMap.h"
#include "platform/Translation.h"
#include "ui_fmuDriverProperties.h"

#include <QApplication>
#include <QMessageBox>
#include <QRegularExpressionValidator>

namespace {

// A message box of the component carries the caption of the program that
// shows the dialog: the title of the program's window below the dialog.
QString ProgramCaption(const QWidget* dialog) {
    // Uses the title of the owner's top-level window when there is one and it is not empty;
    // otherwise uses the application's display name.
    const QWidget* owner = dialog->parentWidget();
    if (owner && !owner->window()->windowTitle().isEmpty())
        return owner->window()->windowTitle();
    return QApplication::applicationDisplayName();
}

struct ConnectionChoice {
    int type;
    const char* text;
};
// The texts are marked for translation only here and are translated when the constructor adds
// them. Each item's data is the connection type, which Load and UpdateControls match against.
const ConnectionChoice kConnections[] = {
    {LedgraSettings::kEmbedded, LedgraTrNoop("Виртуальная ККТ (встроенная)")},
    {LedgraSettings::kSerial, LedgraTrNoop("COM порт")},
    {LedgraSettings::kTcp, LedgraTrNoop("TCP сокет")},
};

} // namespace

// The lists are filled before Load runs, so Load's findData calls can find the stored values.
TfmDriverProperties::TfmDriverProperties(ILedgra& object, QWidget* parent)
    : QDialog(parent), FObject(object), ui(std::make_unique<Ui::TfmDriverProperties>()) {
    ui->setupUi(this);
    for (const auto& c : kConnections)
        ui->cbConnectionType->addItem(LedgraTr(c.text), c.type);
    for (const auto& p : Platform::PortMap())
        ui->cbComNumber->addItem(QStringLiteral("COM%1 (%2)").arg(p.comNumber).arg(p.device),
                                 p.comNumber);
    // The list's index is the BaudRate code.
    for (int code = 0; code < Ledgra::kBaudCodeCount; ++code)
        ui->cbBaudRate->addItem(QString::number(Ledgra::BaudRateOfCode(code)));
    // The validator accepts one to ten digits, but ten digits can exceed int, so Apply still
    // checks the conversion.
    ui->edtPassword->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{1,10}")), this));
    connect(ui->cbConnectionType, &QComboBox::currentIndexChanged, this,
            [this] { UpdateControls(); });
    connect(ui->chbUseIPAddress, &QCheckBox::toggled, this, [this] { UpdateControls(); });
    connect(ui->btnCheckConnection, &QPushButton::clicked, this, [this] { CheckConnection(); });
    // Goes to the overridden accept, so OK closes the dialog only after Apply succeeds.
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &TfmDriverProperties::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &TfmDriverProperties::reject);
    Load();
}

TfmDriverProperties::~TfmDriverProperties() = default;

void TfmDriverProperties::Load() {
    // The no-op deleter lets TLedgra wrap the borrowed object without deleting it; the dialog does
    // not own FObject.
    TLedgra d(std::shared_ptr<ILedgra>(&FObject, [](ILedgra*) {}));
    // A stored type with no matching entry selects the first entry.
    int idx = ui->cbConnectionType->findData(d.ConnectionType());
    ui->cbConnectionType->setCurrentIndex(idx < 0 ? 0 : idx);
    idx = ui->cbComNumber->findData(d.ComNumber());
    // A stored port missing from PortMap is added as a plain "COMn" entry, so Apply writes the
    // same number back unchanged.
    if (idx < 0) {
        ui->cbComNumber->addItem(QStringLiteral("COM%1").arg(d.ComNumber()), d.ComNumber());
        idx = ui->cbComNumber->count() - 1;
    }
    ui->cbComNumber->setCurrentIndex(idx);
    // A stored code outside the list is clamped, so code 99 selects the last baud rate.
    ui->cbBaudRate->setCurrentIndex(qBound(0, d.BaudRate(), ui->cbBaudRate->count() - 1));
    ui->seTimeout->setValue(d.Timeout());
    ui->edtIPAddress->setText(d.IPAddress());
    ui->edtComputerName->setText(d.ComputerName());
    ui->chbUseIPAddress->setChecked(d.UseIPAddress());
    ui->seTCPPort->setValue(d.TCPPort());
    ui->seTCPConnectionTimeout->setValue(d.TCPConnectionTimeout());
    ui->edtPassword->setText(QString::number(d.Password()));
    UpdateControls();
}

// The serial controls are on only for serial and the TCP controls only for TCP; the IP field and
// the computer-name field take turns by the checkbox. The embedded type leaves all of them off.
void TfmDriverProperties::UpdateControls() {
    const int type = ui->cbConnectionType->currentData().toInt();
    const bool serial = type == LedgraSettings::kSerial;
    const bool tcp = type == LedgraSettings::kTcp;
    ui->cbComNumber->setEnabled(serial);
    ui->cbBaudRate->setEnabled(serial);
    ui->edtIPAddress->setEnabled(tcp && ui->chbUseIPAddress->isChecked());
    ui->edtComputerName->setEnabled(tcp && !ui->chbUseIPAddress->isChecked());
    ui->chbUseIPAddress->setEnabled(tcp);
    ui->seTCPPort->setEnabled(tcp);
    ui->seTCPConnectionTimeout->setEnabled(tcp);
}

bool TfmDriverProperties::Apply() {
    bool ok = false;
    // "9999999999" passes the validator but overflows int, so toInt fails and nothing is written.
    const int password = ui->edtPassword->text().toInt(&ok);
    if (!ok) {
        QMessageBox::critical(
            this, ProgramCaption(this),
            LedgraTr("\"%1\" не является целым числом").arg(ui->edtPassword->text()));
        return false;
    }
    TLedgra d(std::shared_ptr<ILedgra>(&FObject, [](ILedgra*) {}));
    d.SetConnectionType(ui->cbConnectionType->currentData().toInt());
    d.SetComNumber(ui->cbComNumber->currentData().toInt());
    // The list index is the baud code, as the constructor built it.
    d.SetBaudRate(ui->cbBaudRate->currentIndex());
    d.SetTimeout(ui->seTimeout->value());
    d.SetIPAddress(ui->edtIPAddress->text().trimmed());
    d.SetComputerName(ui->edtComputerName->text().trimmed());
    d.SetUseIPAddress(ui->chbUseIPAddress->isChecked());
    d.SetTCPPort(ui->seTCPPort->value());
    d.SetTCPConnectionTimeout(ui->seTCPConnectionTimeout->value());
    d.SetPassword(password);
    return true;
}

void TfmDriverProperties::accept() {
    // On a failed Apply the dialog stays open with the operator's entries.
    if (Apply())
        QDialog::accept();
}

void TfmDriverProperties::CheckConnection() {
    if (!Apply())
        return;
    TLedgra d(std::shared_ptr<ILedgra>(&FObject, [](ILedgra*) {}));
    // Drops any open link so the status request connects with the settings just applied.
    d.Disconnect();
    const int code = d.GetECRStatus();
    // Shows the result code of the status request with the object's description of it.
    ui->edtResult->setText(QStringLiteral("(%1) %2").arg(code).arg(d.ResultCodeDescription()));
}

bool ShowDriverPropertiesDialog(ILedgra& object) {
    // The active window becomes the parent, whose title ProgramCaption uses for message boxes; the
    // result is true only for OK.
    TfmDriverProperties dlg(object, QApplication::activeWindow());
    return dlg.exec() == QDialog::Accepted;
}
