/*
 * Drives the register through a series of test receipts, all on the GUI thread. btnStartClick
 * reads the parameters, locks the port, cancels any open document and then runs shifts through
 * RunShift, PrintReceipt and PrintItem until the day limit is reached. Each driver command that
 * may meet a busy register goes through Retry, which repeats the call while the code counts as
 * busy. The stop button only sets FStopFlag, and CheckStop turns that into an EAbort exception
 * between steps. Pump processes window events at most every 20 ms, which is how the stop click
 * gets through. A local Guard restores the buttons and unlocks the port on any exit.
 * FCurrentDocumentNumber follows the fiscal document numbers when documents are queried.
 */
#include "pages/service2/fmuTestMultiReceipt.h"

#include "common/RunHandler.h"
#include "driver/DeviceFacts.h"
#include "driver/ResultCodes.h"
#include "driver/untDriver.h"
#include "driver/untTexts.h"
#include "platform/LedgraErrors.h"
#include "platform/Translation.h"
#include "ui_fmuTestMultiReceipt.h"

#include <QCoreApplication>
#include <QScopeGuard>

namespace {
// "Still printing"; the close is also retried on 50, which the register
// answers while its storage is busy with the previous document.
constexpr int kPrinting = int(RC::Printing);
// This code is treated as busy only for the closing call, as Retry shows.
constexpr int kCloseBusy = 50;
// How often a run shows its counters and pumps the window's events.
constexpr qint64 kPumpMs = 20;

// The receipt's payments Summ1..Summ16 (payment types 17 to 20 are never
// drawn: the list ends at 16).
void SetPayment(TDriver& d, int number, Currency sum) {
    using P = PropertyId;
    // All twenty payment properties are set to zero first, so no sum from an earlier receipt
    // carries over. Only one index then gets the receipt total. For example, number 2 sets Summ2
    // to the total and leaves the others at zero.
    static constexpr P kSumm[] = {P::Summ1,  P::Summ2,  P::Summ3,  P::Summ4,  P::Summ5,
                                  P::Summ6,  P::Summ7,  P::Summ8,  P::Summ9,  P::Summ10,
                                  P::Summ11, P::Summ12, P::Summ13, P::Summ14, P::Summ15,
                                  P::Summ16, P::Summ17, P::Summ18, P::Summ19, P::Summ20};
    for (P p : kSumm)
        d.Object().Set(p, QVariant::fromValue(Currency()));
    // A number outside 1..kPaymentTypeCount leaves every payment at zero.
    if (number >= 1 && number <= kPaymentTypeCount)
        d.Object().Set(kSumm[number - 1], QVariant::fromValue(sum));
}

void ClearTaxValues(TDriver& d) {
    using P = PropertyId;
    // Sets TaxValue1 to TaxValue10 to zero before a receipt is closed.
    static constexpr P kTaxValue[] = {P::TaxValue1, P::TaxValue2, P::TaxValue3, P::TaxValue4,
                                      P::TaxValue5, P::TaxValue6, P::TaxValue7, P::TaxValue8,
                                      P::TaxValue9, P::TaxValue10};
    for (P p : kTaxValue)
        d.Object().Set(p, QVariant::fromValue(Currency()));
}
} // namespace

TfmTestMultiReceipt::TfmTestMultiReceipt(QWidget* parent)
    : TPage(parent), ui(std::make_unique<Ui::TfmTestMultiReceipt>()) {
    ui->setupUi(this);
    for (const TItemSign& s : ItemSigns())
        ui->cbItemSign->addItem(Tr(s.text), s.code);
    ui->cbItemSign->setCurrentIndex(0);
    ui->edtDaysDone->clear();
    ui->edtReceiptsDone->clear();
    ui->edtElapsed->clear();
    ui->btnStop->setEnabled(false);
    // The busy retry receives the stop flag as its stop test.
    FBusyRetry.stopped = [this] { return FStopFlag; };

    const QList<QWidget*> triggers{
        ui->cbReceiptTypeMode, ui->cbDepartmentMode, ui->cbPaymentTypeMode, ui->cbSNOMode,
        ui->cbTaxMode,         ui->cbItemTypeMode,   ui->cbItemSignMode};
    for (QWidget* w : triggers)
        connect(static_cast<QComboBox*>(w), &QComboBox::currentIndexChanged, this,
                [this] { UpdateEnabled(); });
    for (QCheckBox* c : {ui->chbRandomQuantity, ui->chbRandomPrice, ui->chbRandomOperationCount,
                         ui->chbRandomReceiptCount, ui->chbCloseDay, ui->chbUnlimitedDayCount})
        connect(c, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
    // Runs once so the widgets' initial state matches the modes and boxes.
    UpdateEnabled();

    connect(ui->btnStart, &QPushButton::clicked, this,
            [this] { RunHandler(this, [this] { btnStartClick(); }); });
    connect(ui->btnStop, &QPushButton::clicked, this, [this] { btnStopClick(); });
}

TfmTestMultiReceipt::~TfmTestMultiReceipt() {
    FStopFlag = true;
}

void TfmTestMultiReceipt::UpdatePage() {
    UpdateEnabled();
}

void TfmTestMultiReceipt::UpdateEnabled() {
    const struct {
        QComboBox* mode;
        QWidget* value;
    } modes[] = {{ui->cbReceiptTypeMode, ui->cbReceiptType},
                 {ui->cbDepartmentMode, ui->cbDepartment},
                 {ui->cbPaymentTypeMode, ui->cbPaymentType},
                 {ui->cbSNOMode, ui->cbSNO},
                 {ui->cbTaxMode, ui->cbTax},
                 {ui->cbItemTypeMode, ui->cbItemType},
                 {ui->cbItemSignMode, ui->cbItemSign}};
    for (const auto& m : modes)
        m.value->setEnabled(m.mode->currentIndex() != atRandom);
    ui->edtQuantity->setEnabled(!ui->chbRandomQuantity->isChecked());
    ui->edtPrice->setEnabled(!ui->chbRandomPrice->isChecked());
    ui->seOperationCount->setEnabled(!ui->chbRandomOperationCount->isChecked());
    ui->seReceiptCount->setEnabled(!ui->chbRandomReceiptCount->isChecked());
    const bool closeDay = ui->chbCloseDay->isChecked();
    // The day count is editable only when days are closed and the count is not unlimited. The
    // unlimited box itself depends only on day closing.
    ui->seDayCount->setEnabled(closeDay && !ui->chbUnlimitedDayCount->isChecked());
    ui->chbUnlimitedDayCount->setEnabled(closeDay);
}

TTestReceiptParams TfmTestMultiReceipt::ReadParams() const {
    TTestReceiptParams p;
    // Combo index 0 stands for value 1 here, as it does for payment type, tax and item type. The
    // department uses the raw index.
    p.ReceiptType = ui->cbReceiptType->currentIndex() + 1;
    p.ReceiptTypeApplyType = ui->cbReceiptTypeMode->currentIndex();
    p.Department = ui->cbDepartment->currentIndex();
    p.DepartmentApplyType = ui->cbDepartmentMode->currentIndex();
    p.Quantity = StrToFloatChecked(ui->edtQuantity->text());
    p.RandomQuantity = ui->chbRandomQuantity->isChecked();
    p.Price = Currency::FromDouble(StrToFloatChecked(ui->edtPrice->text()));
    p.RandomPrice = ui->chbRandomPrice->isChecked();
    p.OperationCount = ui->seOperationCount->value();
    p.RandomOperationCount = ui->chbRandomOperationCount->isChecked();
    p.ReceiptCount = ui->seReceiptCount->value();
    p.RandomReceiptCount = ui->chbRandomReceiptCount->isChecked();
    p.CloseDay = ui->chbCloseDay->isChecked();
    p.DayCount = ui->seDayCount->value();
    p.UnlimitedDayCount = ui->chbUnlimitedDayCount->isChecked();
    p.PaymentType = ui->cbPaymentType->currentIndex() + 1;
    p.PaymentApplyType = ui->cbPaymentTypeMode->currentIndex();
    // qMax turns the -1 of an empty combo into 0. Item sign is handled the same way.
    p.SNOIndex = qMax(0, ui->cbSNO->currentIndex());
    p.SNOApplyType = ui->cbSNOMode->currentIndex();
    p.PositionName = ui->edtPositionName->text();
    p.PositionAddNumber = ui->chbPositionAddNumber->isChecked();
    p.Tax = ui->cbTax->currentIndex() + 1;
    p.TaxApplyType = ui->cbTaxMode->currentIndex();
    p.ItemType = ui->cbItemType->currentIndex() + 1;
    p.ItemTypeApplyType = ui->cbItemTypeMode->currentIndex();
    p.ItemSignIndex = qMax(0, ui->cbItemSign->currentIndex());
    p.ItemSignApplyType = ui->cbItemSignMode->currentIndex();
    return p;
}

void TfmTestMultiReceipt::Pump(bool force) {
    // The call is skipped if events were pumped less than 20 ms ago. A timer that is not valid, as
    // after btnStartClick, always leads to a pump.
    if (!force && FPumped.isValid() && FPumped.elapsed() < kPumpMs)
        return;
    QCoreApplication::processEvents();
    FPumped.start();
}

void TfmTestMultiReceipt::ShowProgress(bool force) {
    // Uses the same 20 ms throttle as Pump and then forces the pump, so counters and events are
    // refreshed together. OnReceipt still runs on every call.
    if (force || !FPumped.isValid() || FPumped.elapsed() >= kPumpMs) {
        ShowCounters();
        Pump(true);
    }
    if (OnReceipt)
        OnReceipt();
}

void TfmTestMultiReceipt::ShowCounters() {
    // Hours past a day go on counting: a run may last for days.
    const qint64 seconds = FState.StartTime.secsTo(QDateTime::currentDateTime());
    // Hours are not wrapped at 24. For example, 90061 seconds shows as "25:01:01".
    ui->edtElapsed->setText(QStringLiteral("%1:%2:%3")
                                .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
                                .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                                .arg(seconds % 60, 2, 10, QLatin1Char('0')));
    ui->edtDaysDone->setText(QString::number(FState.DayCount));
    ui->edtReceiptsDone->setText(QString::number(FState.RecCount));
}

void TfmTestMultiReceipt::CheckStop() {
    if (FStopFlag)
        throw EAbort();
}

int TfmTestMultiReceipt::Retry(const std::function<int()>& call, bool closing) {
    // The copy keeps FBusyRetry's clock, pause and stop test, and only the busy test changes for
    // each call.
    TBusyRetry options = FBusyRetry;
    options.busy = [closing](int code) {
        // Printing always counts as busy, while 50 counts as busy only when closing is true.
        return code == kPrinting || (closing && code == kCloseBusy);
    };
    return RetryWhileBusy(call, options);
}

void TfmTestMultiReceipt::btnStartClick() {
    FState = TReceiptTestState();
    FState.StartTime = QDateTime::currentDateTime();
    FRandom = MakeRandom();
    FPumped.invalidate();
    // An unreadable number stops here, before the port is locked.
    FParams = ReadParams();
    FQueryDocuments = ui->chbQueryDocuments->isChecked();
    // Without day closing the run prints one shift. With unlimited days the limit is -1 and the
    // loop never ends by count. Otherwise the limit is DayCount, so DayCount 3 gives three shifts,
    // each ending in a report with cleaning.
    const qint64 limit = !FParams.CloseDay ? 1 : FParams.UnlimitedDayCount ? -1 : FParams.DayCount;

    EnableButtons(false);
    ui->btnStop->setEnabled(true);
    FRunning = true;
    // Guard runs on every exit, whether normal, through EAbort, or through a failed Check.
    struct Guard {
        TfmTestMultiReceipt* page;
        bool locked = false;
        ~Guard() {
            // A run that stops or fails shows where it got to.
            page->ShowCounters();
            page->FRunning = false;
            page->EnableButtons(true);
            page->ui->btnStop->setEnabled(false);
            // The port is unlocked only if LockPort succeeded, which is recorded in locked.
            if (locked)
                Driver().UnlockPort();
        }
    } guard{this};

    TDriver& d = Driver();
    Check(d.LockPort());
    guard.locked = true;
    Check(d.GetECRStatus());
    // An open document is cancelled so that the first OpenCheck starts from a clean state.
    if (d.ECRMode() == Ledgra::ECRMode::DocumentOpen)
        Check(d.SysAdminCancelCheck());
    Check(d.WaitForPrinting());
    if (FQueryDocuments) {
        Check(d.FNGetStatus());
        // This is the starting document number that later receipts and reports count up from.
        FCurrentDocumentNumber = d.DocumentNumber();
    }
    // The flag is cleared here, just before the loop, so a stop set earlier, as by a finished
    // run's destructor path, does not end the new run.
    FStopFlag = false;
    while (limit < 0 || FState.DayCount < limit) {
        CheckStop();
        RunShift();
        ++FState.DayCount;
    }
    // The last counters are shown even when the loop ends normally.
    ShowProgress(true);
}

void TfmTestMultiReceipt::btnStopClick() {
    FStopFlag = true;
}

void TfmTestMultiReceipt::RunShift() {
    CheckStop();
    TDriver& d = Driver();
    // The number of receipts for this shift is drawn once per shift, from the parameters or the
    // random source.
    const int count = ReceiptCountOf(FParams, FRandom);
    for (int n = 1; n <= count; ++n) {
        PrintReceipt(n, ReceiptTypeOf(FParams, n, FRandom));
        ++FState.RecCount;
        ShowProgress();
        CheckStop();
    }
    if (FParams.CloseDay) {
        // The shift report with cleaning is retried while the register prints, and it counts as
        // one document.
        Check(Retry([&d] { return d.PrintReportWithCleaning(); }));
        ++FCurrentDocumentNumber;
    }
    Check(d.WaitForPrinting());
}

void TfmTestMultiReceipt::PrintReceipt(qint64 n, int type) {
    TDriver& d = Driver();
    d.SetCheckType(OldCheckType(type));
    int code = d.OpenCheck();
    // A register that does not open the shift with the first receipt says
    // so: after a shift report the next shift is opened here, or the run
    // could never pass its first shift.
    if (code == int(RC::ShiftClosed)) {
        Check(d.OpenSession());
        // Opening the shift produces a document, so the number counts on. The check type is set
        // again before the second OpenCheck.
        ++FCurrentDocumentNumber;
        d.SetCheckType(OldCheckType(type));
        code = d.OpenCheck();
    }
    Check(code);
    const int operations = OperationCountOf(FParams, FRandom);
    for (int i = 1; i <= operations; ++i) {
        CheckStop();
        PrintItem(i, n, type);
    }
    d.SetStringForPrinting(QStringLiteral("%1 #%2 ").arg(Tr("Чек")).arg(n));
    Check(Retry([&d] { return d.CheckSubTotal(); }));
    // After the subtotal, Summ1 holds the receipt total, which is then paid in full by one payment
    // type.
    const Currency total = d.Summ1();

    SetPayment(d, PaymentTypeOf(FParams, n, FRandom), total);
    // The taxes, rounding, tax values and discount are reset so that values set for the items do
    // not reach the close.
    d.SetTax1(0);
    d.SetTax2(0);
    d.SetTax3(0);
    d.SetTax4(0);
    d.SetRoundingSumm(0);
    ClearTaxValues(d);
    d.SetDiscountOnCheck(0);
    d.SetTaxType(TaxSystemOf(FParams, n, FRandom));
    // The close passes closing as true, so code 50 is retried as well.
    Check(Retry([&d] { return d.FNCloseCheckEx(); }, true));
    if (FQueryDocuments) {
        // The closed receipt takes the next number, and it is then looked up in the storage and
        // the exchange status is read.
        ++FCurrentDocumentNumber;
        d.SetDocumentNumber(int(FCurrentDocumentNumber));
        Check(d.FNFindDocument());
        Check(d.FNGetInfoExchangeStatus());
    }
    Check(d.WaitForPrinting());
}

void TfmTestMultiReceipt::PrintItem(int item, qint64 n, int type) {
    TDriver& d = Driver();
    d.SetPrice(PriceOf(FParams, FRandom));
    d.SetQuantity(QuantityOf(FParams, FRandom));
    d.SetDepartment(DepartmentOf(FParams, n, FRandom));
    d.SetTax1(TaxOf(FParams, n, FRandom));
    d.SetPaymentTypeSign(ItemTypeOf(FParams, n, FRandom));
    d.SetPaymentItemSign(ItemSignOf(FParams, n, FRandom));
    d.SetTax2(0);
    d.SetTax3(0);
    d.SetTax4(0);
    d.SetSumm1(Currency());
    d.SetSumm2(Currency());
    // The barcode is a random number below 1234567890, written in decimal.
    d.SetBarCode(QString::number(FRandom.Below(1234567890)));
    d.SetSumm1Enabled(false);
    d.SetTaxValueEnabled(false);
    // The item gets the raw type, while OpenCheck got the OldCheckType of it.
    d.SetCheckType(type);
    d.SetStringForPrinting(ItemText(FParams, item));
    Check(Retry([&d] { return d.FNOperation(); }));
    // This pump is not forced, so within a receipt events are processed at most every 20 ms.
    Pump();
}
