/*
 * Prints a document title with a number and a name, and shows the open document number only when
 * the title succeeds. It also prints the cliché and the trailer, and finishes a document in a mode
 * taken from a checkbox. The results of the cliché, trailer and finish commands are not checked.
 */
#include "pages/printing/fmuPrintHeader.h"

#include "driver/untDriver.h"
#include "platform/Translation.h"
#include "ui_fmuPrintHeader.h"

TfmPrintHeader::TfmPrintHeader(QWidget* parent)
    : TPage(parent), ui(std::make_unique<Ui::TfmPrintHeader>()) {
    ui->setupUi(this);
    ConnectButton(ui->btnPrintDocumentTitle, [this] { btnPrintDocumentTitleClick(); });
    ConnectButton(ui->btnPrintCliche, [] { Driver().PrintCliche(); });
    ConnectButton(ui->btnPrintTrailer, [] { Driver().PrintTrailer(); });
    ConnectButton(ui->btnFinishDocument, [this] {
        TDriver& d = Driver();
        // A ticked box sends mode 1 and an unticked box sends 0.
        d.SetFinishDocumentMode(ui->chbFinishDocumentMode->isChecked() ? 1 : 0);
        d.FinishDocument();
    });
}

TfmPrintHeader::~TfmPrintHeader() = default;

void TfmPrintHeader::btnPrintDocumentTitleClick() {
    TDriver& d = Driver();
    d.SetDocumentNumber(ui->seDocumentNumber->value());
    d.SetDocumentName(ui->edtDocumentName->text());
    // A failed title shows no number rather than the previous one.
    ui->edtOpenDocumentNumber->clear();
    // Only a zero result counts as success, and OpenDocumentNumber is read only then.
    if (d.PrintDocumentTitle() == 0)
        ui->edtOpenDocumentNumber->setText(QString::number(d.OpenDocumentNumber()));
}
