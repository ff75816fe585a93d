/*
 * Backs the logical device page. Each button copies the needed inputs into the driver's LD
 * properties and calls one LD method. Every button except setting parameters then copies all LD
 * properties back into the fields. SetNumber passes only the device number; SetLDParams passes the
 * name, speed, port, computer and timeout. The port combo is filled in Initialize, and port N is
 * item N-1.
 */
#include "pages/devices/fmuLogicDevice.h"

#include "driver/untDriver.h"
#include "pages/devices/untComputerChooser.h"
#include "pages/devices/untPortCombo.h"
#include "platform/Translation.h"
#include "ui_fmuLogicDevice.h"

TfmLogicDevice::TfmLogicDevice(QWidget* parent)
    : TPage(parent), ui(std::make_unique<Ui::TfmLogicDevice>()) {
    ui->setupUi(this);
    // No speed and no port chosen until the operator or a reply picks one.
    ui->cbLDBaudrate->setCurrentIndex(-1);
    connect(ui->btnLDComputerName, &QPushButton::clicked, this,
            [this] { ChooseComputer(this, ui->edtLDComputerName); });

    // The methods' results are left to the result panel: the fields show the
    // driver's values whatever the method answered.
    ConnectButton(ui->btnAddLD, [this] {
        SetLDParams();
        Driver().AddLD();
        GetLDParams();
    });
    ConnectButton(ui->btnDeleteLD, [this] {
        SetNumber();
        Driver().DeleteLD();
        GetLDParams();
    });
    ConnectButton(ui->btnGetCountLD, [this] {
        Driver().GetCountLD();
        GetLDParams();
    });
    ConnectButton(ui->btnEnumLD, [this] {
        Driver().SetLDIndex(ui->seLDIndex->value());
        Driver().EnumLD();
        GetLDParams();
    });
    // Setting parameters does not read them back, so the fields keep what the operator entered.
    ConnectButton(ui->btnSetParamLD, [this] {
        SetNumber();
        SetLDParams();
        Driver().SetParamLD();
    });
    ConnectButton(ui->btnGetParamLD, [this] {
        SetNumber();
        Driver().GetParamLD();
        GetLDParams();
    });
    ConnectButton(ui->btnSetActiveLD, [this] {
        SetNumber();
        Driver().SetActiveLD();
        GetLDParams();
    });
    ConnectButton(ui->btnGetActiveLD, [this] {
        Driver().GetActiveLD();
        GetLDParams();
    });
}

TfmLogicDevice::~TfmLogicDevice() = default;

void TfmLogicDevice::Initialize() {
    FillPortCombo(ui->cbLDComNumber);
    ui->cbLDComNumber->setCurrentIndex(-1); // no port chosen yet
}

void TfmLogicDevice::SetNumber() {
    Driver().SetLDNumber(ui->seLDNumber->value());
}

void TfmLogicDevice::SetLDParams() {
    TDriver& d = Driver();
    d.SetLDName(ui->edtLDName->text());
    // The speed is passed as the combo's item index, not as a rate; with no item chosen it is -1.
    d.SetLDBaudrate(ui->cbLDBaudrate->currentIndex());
    // Ports are numbered from 1: item 0 (COM1) gives 1, and no selection (-1) gives 0.
    d.SetLDComNumber(ui->cbLDComNumber->currentIndex() + 1);
    d.SetLDComputerName(ui->edtLDComputerName->text());
    d.SetLDTimeout(ui->seLDTimeout->value());
}

void TfmLogicDevice::GetLDParams() {
    TDriver& d = Driver();
    ui->edtLDName->setText(d.LDName());
    ui->seLDNumber->setValue(d.LDNumber());
    // A port or speed the combos do not hold selects no item, since PortIndex and ComboIndex
    // return -1.
    ui->cbLDComNumber->setCurrentIndex(PortIndex(ui->cbLDComNumber, d.LDComNumber()));
    ui->cbLDBaudrate->setCurrentIndex(ComboIndex(ui->cbLDBaudrate, d.LDBaudrate()));
    ui->edtLDCount->setText(QString::number(d.LDCount()));
    ui->seLDIndex->setValue(d.LDIndex());
    ui->edtLDComputerName->setText(d.LDComputerName());
    ui->seLDTimeout->setValue(d.LDTimeout());
}
