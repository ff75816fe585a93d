/*
 * Writes the factory number, the decimal point position and the service password to the register.
 * Each button first sets driver properties, then calls the same-named method with no arguments to
 * send them.
 */
#include "pages/service/fmuWriteSerial.h"

#include "driver/untDriver.h"
#include "pages/service/untService.h"
#include "platform/Translation.h"
#include "ui_fmuWriteSerial.h"

TfmWriteSerial::TfmWriteSerial(QWidget* parent)
    : TPage(parent), ui(std::make_unique<Ui::TfmWriteSerial>()) {
    ui->setupUi(this);
    ConnectButton(ui->btnWriteSerial, [this] {
        TDriver& d = Driver();
        d.SetSerialNumber(ui->edtSerialNumber->text());
        d.SetSerialNumber();
    });
    ConnectButton(ui->btnSetPointPosition, [this] {
        TDriver& d = Driver();
        // Combo index 1 sets the position flag to true; any other index sets it to false.
        d.SetPointPosition(ui->cbPointPosition->currentIndex() == 1);
        d.SetPointPosition();
    });
    ConnectButton(ui->btnSetSCPassword, [this] {
        // Both passwords are parsed before the driver is touched, so a bad new password leaves the
        // driver's properties unchanged.
        const int password = Service::FieldInt(ui->edtSCPassword->text(), Tr("Пароль ЦТО"));
        const int next = Service::FieldInt(ui->edtNewSCPassword->text(), Tr("Новый пароль ЦТО"));
        TDriver& d = Driver();
        d.SetSCPassword(password);
        d.SetNewSCPassword(next);
        d.SetSCPassword();
    });
}

TfmWriteSerial::~TfmWriteSerial() = default;
