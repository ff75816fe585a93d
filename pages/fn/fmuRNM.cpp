/*
 * Builds a registration number from the three digit fields typed on the page, and can fill the
 * serial number field from the connected device.
 */
#include "pages/fn/fmuRNM.h"

#include "driver/untDriver.h"
#include "driver/untRNM.h"
#include "platform/Translation.h"
#include "ui_fmuRNM.h"

#include <QRegularExpressionValidator>

TfmRNM::TfmRNM(QWidget* parent) : TPage(parent), ui(std::make_unique<Ui::TfmRNM>()) {
    ui->setupUi(this);
    // The digit keys of the FN pages: digits and ".".
    for (QLineEdit* edit : {ui->edtKKTNumber, ui->edtINN, ui->edtSerialNumber})
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), edit));
    // Builds the number from the text of the three fields exactly as typed, with the
    // TRNMLongValues::Cut option, and shows the result in edtRNM.
    ConnectButton(ui->btnGenerateRNM, [this] { btnGenerateRNMClick(); });
    ConnectButton(ui->btnReadSerialNumber, [this] { btnReadSerialNumberClick(); });
}

TfmRNM::~TfmRNM() = default;

void TfmRNM::btnGenerateRNMClick() {
    ui->edtRNM->setText(GenerateRNM(ui->edtKKTNumber->text(), ui->edtINN->text(),
                                    ui->edtSerialNumber->text(), TRNMLongValues::Cut));
}

void TfmRNM::btnReadSerialNumberClick() {
    TDriver& d = Driver();
    // The serial number is copied into the field only after Check has accepted the read's result
    // code.
    Check(d.ReadSerialNumber());
    ui->edtSerialNumber->setText(d.SerialNumber());
}
