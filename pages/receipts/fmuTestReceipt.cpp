#include "pages/receipts/fmuTestReceipt.h"

#include "common/RunHandler.h"
#include "driver/DeviceFacts.h"
#include "driver/ResultCodes.h"
#include "driver/untDriver.h"
#include "platform/Translation.h"
#include "ui_fmuTestReceipt.h"

namespace {
// Each sale: one kopeck, a thousandth of a unit.
const Currency kTestPrice = Currency::FromRaw(100);
constexpr double kTestQuantity = 0.001;
} // namespace

TfmTestReceipt::TfmTestReceipt(QWidget* parent)
    : TPage(parent), ui(std::make_unique<Ui::TfmTestReceipt>()) {
    ui->setupUi(this);
    // Only "still printing" is waited for; any other answer ends the receipt.
    FBusyRetry.busy = [](int code) { return code == int(RC::Printing); };
    connect(ui->btnTestReceipt, &QPushButton::clicked, this,
            [this] { RunHandler(this, [this] { btnTestReceiptClick(); }); });
}

TfmTestReceipt::~TfmTestReceipt() = default;

void TfmTestReceipt::btnTestReceiptClick() {
    EnableButtons(false);
    // The buttons come back first, so that the result panel shows the step
    // that ended the receipt; the port is unlocked after that, once it was
    // locked, whatever happened.
    struct Guard {
        TfmTestReceipt* page;
        bool locked = false;
        ~Guard() {
            page->EnableButtons(true);
            if (locked)
                Driver().UnlockPort();
        }
    } guard{this};
    TDriver& d = Driver();
    Check(d.LockPort());
    guard.locked = true;
    PrintReceipt();
}

void TfmTestReceipt::PrintReceipt() {
    TDriver& d = Driver();
    Check(d.GetECRStatus());
    if (d.ECRMode() == Ledgra::ECRMode::DocumentOpen)
        Check(d.SysAdminCancelCheck());
    const QString sale = Tr("Продажа");
    const QString line = Tr("строка");
    const int sales = ui->seSalesCount->value();
    const int lines = ui->seLinesCount->value();
    for (int s = 1; s <= sales; ++s) {
        Check(d.WaitForPrinting());
        d.SetPrice(kTestPrice);
        d.SetQuantity(kTestQuantity);
        d.SetDepartment(1);
        d.SetTax1(0);
        d.SetTax2(0);
        d.SetTax3(0);
        d.SetTax4(0);
        d.SetStringForPrinting(QStringLiteral("%1 № %2").arg(sale).arg(s));
        Check(RetryWhileBusy([&d] { return d.Sale(); }, FBusyRetry));
        d.SetUseJournalRibbon(false);
        d.SetUseReceiptRibbon(true);
        for (int l = 1; l <= lines; ++l) {
            d.SetStringForPrinting(
                QStringLiteral("%1 № %2, %3 %4").arg(sale).arg(s).arg(line).arg(l));
            Check(d.PrintString());
        }
    }
    d.SetSumm1(Currency());
    d.SetStringForPrinting(QString());
    Check(RetryWhileBusy([&d] { return d.CloseCheck(); }, FBusyRetry));
}
