/*
 * Controls the receipt presenter. Three buttons share OutputReceipt with a different output type,
 * two open and close the screen directly, and the status button reads the register state to report
 * paper at the presenter's entry and exit.
 */
#include "pages/periph/fmuPresenter.h"

#include "driver/DeviceFacts.h"
#include "driver/untDriver.h"
#include "driver/untTexts.h"
#include "platform/Translation.h"
#include "ui_fmuPresenter.h"

TfmPresenter::TfmPresenter(QWidget* parent)
    : TPage(parent), ui(std::make_unique<Ui::TfmPresenter>()) {
    ui->setupUi(this);
    namespace Out = Ledgra::ReceiptOutput;
    ConnectButton(ui->btnOutputReceipt, [this] { OutputReceipt(Out::Issue); });
    ConnectButton(ui->btnHoldReceipt, [this] { OutputReceipt(Out::Hold); });
    ConnectButton(ui->btnOutputHeldReceipt, [this] { OutputReceipt(Out::IssueHeld); });
    ConnectButton(ui->btnOpenScreen, [] { Driver().OpenScreen(); });
    ConnectButton(ui->btnCloseScreen, [] { Driver().CloseScreen(); });
    ConnectButton(ui->btnGetStatus, [this] { btnGetStatusClick(); });
}

TfmPresenter::~TfmPresenter() = default;

// The type is set first because OutputReceipt acts on the type last set on the driver.
void TfmPresenter::OutputReceipt(int type) {
    TDriver& d = Driver();
    d.SetReceiptOutputType(type);
    d.OutputReceipt();
}

void TfmPresenter::btnGetStatusClick() {
    ui->Memo->clear();
    TDriver& d = Driver();
    // A failed status request leaves the memo empty, with no sensor lines.
    if (d.GetECRStatus() != 0)
        return;
    ui->Memo->appendPlainText(Tr("Бумага на входе в накопитель") + QLatin1Char(' ') +
                              BoolToYesNo(d.PresenterIn()));
    ui->Memo->appendPlainText(Tr("Бумага на выходе из накопителя") + QLatin1Char(' ') +
                              BoolToYesNo(d.PresenterOut()));
}
