// The load test page's receipt rate against a bare loop of the same driver
// calls on the same driver object, on the embedded virtual register. The
// page's own cost (reading its fields, choosing values, showing progress,
// keeping the window alive) should be at most 10% of the rate.

#include "bench/BenchSupport.h"
#include "driver/untDriver.h"
#include "pages/service2/fmuTestMultiReceipt.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>
#include <cstdio>

namespace {
constexpr int kReceipts = 200;

void Register() {
    TDriver& d = Driver();
    d.SetPassword(30);
    d.SetSerialNumber(QStringLiteral("12345"));
    d.SetSerialNumber();
    d.SetINN(QStringLiteral("1234567894"));
    d.SetKKTRegistrationNumber(QStringLiteral("0000000001056534"));
    d.SetTaxType(1);
    d.SetWorkMode(0);
    d.FNBuildRegistrationReport();
    d.OpenSession();
}

// The calls the page makes for one receipt of one item, without the page.
double BareLoop() {
    TDriver& d = Driver();
    QElapsedTimer t;
    t.start();
    for (int n = 1; n <= kReceipts; ++n) {
        d.SetCheckType(0);
        d.OpenCheck();
        d.SetPrice(Currency::FromRaw(1000000));
        d.SetQuantity(1);
        d.SetDepartment(0);
        d.SetTax1(1);
        d.SetPaymentTypeSign(1);
        d.SetPaymentItemSign(1);
        d.SetSumm1(Currency());
        d.SetSumm1Enabled(false);
        d.SetTaxValueEnabled(false);
        d.SetCheckType(1);
        d.SetStringForPrinting(QStringLiteral("1 Товар"));
        d.FNOperation();
        d.SetStringForPrinting(QStringLiteral("Чек #%1 ").arg(n));
        d.CheckSubTotal();
        const Currency total = d.Summ1();
        d.SetSumm1(total);
        d.SetTax1(0);
        d.SetTaxType(1);
        d.FNCloseCheckEx();
        d.WaitForPrinting();
    }
    return double(kReceipts) * 1000.0 / double(t.elapsed());
}

double PageLoop() {
    TfmTestMultiReceipt page;
    page.findChild<QSpinBox*>(QStringLiteral("seReceiptCount"))->setValue(kReceipts);
    QElapsedTimer t;
    t.start();
    page.findChild<QPushButton*>(QStringLiteral("btnStart"))->click();
    const qint64 elapsed = t.elapsed();
    if (page.State().RecCount != kReceipts)
        std::fprintf(stderr, "the page stopped after %lld receipts (result %d)\n",
                     static_cast<long long>(page.State().RecCount), Driver().ResultCode());
    return double(page.State().RecCount) * 1000.0 / double(elapsed);
}
} // namespace

int main(int argc, char** argv) {
    TBenchApp app(argc, argv);
    Register();
    // Both alternating, so neither profits from running second; the best of
    // each, as a sync of the register's log may fall into either.
    constexpr int kRounds = 4;
    double bare = 0, page = 0;
    for (int i = 0; i < kRounds; ++i) {
        bare = std::max(bare, BareLoop());
        page = std::max(page, PageLoop());
    }
    const double cost = bare > 0 ? (bare - page) / bare * 100.0 : 0;
    std::printf("bare loop: %.1f receipts/s\n", bare);
    std::printf("page:      %.1f receipts/s\n", page);
    std::printf("ratio page/bare: %.3f (the page costs %.1f%%; goal: at most 10%%)\n",
                bare > 0 ? page / bare : 0, cost);
    FreeDriver();
    return 0;
}
