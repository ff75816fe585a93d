#include "pages/devices/fmuPrintServer.h"

#include "common/RunHandler.h"
#include "driver/untDriver.h"
#include "pages/devices/untComputerChooser.h"
#include "pages/devices/untPortCombo.h"
#include "platform/Translation.h"
#include "ui_fmuPrintServer.h"

TfmPrintServer::TfmPrintServer(QWidget* parent)
    : TPage(parent), ui(std::make_unique<Ui::TfmPrintServer>()) {
    ui->setupUi(this);
    connect(ui->btnComputerName, &QPushButton::clicked, this,
            [this] { ChooseComputer(this, ui->edtComputerName); });

    ConnectButton(ui->btnServerConnect, [this] {
        Driver().SetComputerName(ui->edtComputerName->text());
        Driver().ServerConnect();
    });
    ConnectButton(ui->btnServerDisconnect, [] { Driver().ServerDisconnect(); });
    ConnectButton(ui->btnLockPort, [this] {
        Driver().SetComNumber(ui->cbComNumber->currentIndex() + 1);
        Driver().LockPort();
    });
    ConnectButton(ui->btnUnlockPort, [] { Driver().UnlockPort(); });
    ConnectButton(ui->btnAdminUnlockPort, [] { Driver().AdminUnlockPort(); });
    ConnectButton(ui->btnAdminUnlockPorts, [] { Driver().AdminUnlockPorts(); });

    // Creating and freeing the object: no driver call, so no result panel.
    connect(ui->btnCreateDriver, &QPushButton::clicked, this, [this] {
        RunHandler(this, [] {
            // A reference taken and dropped at once: the object stays the
            // process's.
            const std::shared_ptr<TDriver> d = DriverRef();
        });
    });
    // The object lives on while a worker thread still holds it (the shared
    // ownership of the process's driver object); the next access anywhere
    // creates a new one.
    connect(ui->btnFreeDriver, &QPushButton::clicked, this,
            [this] { RunHandler(this, [] { FreeDriver(); }); });
}

TfmPrintServer::~TfmPrintServer() = default;

void TfmPrintServer::Initialize() {
    FillPortCombo(ui->cbComNumber);
}

void TfmPrintServer::UpdatePage() {
    // Showing the page never creates the driver object.
    if (!DriverExists())
        return;
    TDriver& d = Driver();
    ui->cbComNumber->setCurrentIndex(PortIndex(ui->cbComNumber, d.ComNumber()));
    ui->edtComputerName->setText(d.ComputerName());
}
