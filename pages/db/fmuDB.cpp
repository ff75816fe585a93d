/*
 * Backs the receipt database page. Both buttons first clear the result fields, then pass the
 * document number, folder and FN number to the driver, then run one database call through Check.
 * Find fills the fiscal sign, date and time, shift, total and text from the driver's properties.
 * Print fills only the fiscal sign and the date and time.
 */
#include "pages/db/fmuDB.h"

#include "driver/untDriver.h"
#include "driver/untTexts.h"
#include "driver/untUtil.h"
#include "pages/db/untDBFields.h"
#include "platform/Translation.h"
#include "ui_fmuDB.h"

TfmDB::TfmDB(QWidget* parent) : TPage(parent), ui(std::make_unique<Ui::TfmDB>()) {
    ui->setupUi(this);
    ConnectButton(ui->btnFindDocument, [this] { btnFindDocumentClick(); });
    ConnectButton(ui->btnPrintDocument, [this] { btnPrintDocumentClick(); });
}

TfmDB::~TfmDB() = default;

void TfmDB::ClearResults() {
    ui->edtFiscalSign->clear();
    ui->edtDateTime->clear();
    ui->edtSessionNumber->clear();
    ui->edtSumm->clear();
    ui->memText->clear();
}

void TfmDB::SetInputs() {
    // The number is read before the driver is touched.
    const int number = StrToIntChecked(ui->edtDocumentNumber->text());
    Driver().SetDocumentNumber(number);
    DBFields::SetInputs(ui->edtDBFilePath->text(), ui->edtSerialNumber->text());
}

void TfmDB::btnFindDocumentClick() {
    // Cleared first, so the fields hold only what this search writes and nothing of an earlier
    // document.
    ClearResults();
    SetInputs();
    Check(Driver().DBFindDocument());
    ui->edtFiscalSign->setText(Driver().FiscalSignAsString());
    ui->edtDateTime->setText(DBFields::DateTimeText());
    ui->edtSessionNumber->setText(QString::number(Driver().SessionNumber()));
    ui->edtSumm->setText(AmountWithCents(Driver().Summ1()));
    ui->memText->setPlainText(Driver().StringForPrinting());
}

void TfmDB::btnPrintDocumentClick() {
    // Print shows fewer fields than find, so the other fields stay empty after a print.
    ClearResults();
    SetInputs();
    Check(Driver().DBPrintDocument());
    ui->edtFiscalSign->setText(Driver().FiscalSignAsString());
    ui->edtDateTime->setText(DBFields::DateTimeText());
}
