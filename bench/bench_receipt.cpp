// A receipt on the embedded register against plain round trips:
//   receipt   OpenCheck, ten FNOperation and FNCloseCheckEx through TLedgra,
//             the properties set as the receipt page sets them;
//   baseline  as many GetShortECRStatus calls on the same object as the
//             receipt made (goal: the receipt at most 1.5x).
// Both run on a registered register with an open shift in a fresh folder.
#include "bench/BenchTiming.h"
#include "driver/TLedgra.h"
#include "ledgra/LedgraComponent.h"
#include "ledgra/LedgraSettings.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

constexpr int kItems = 10;
constexpr int kCallsPerReceipt = kItems + 2;
constexpr int kWarmUp = 5;
constexpr int kBatches = 7;
constexpr int kReceipts = 30;

void Fail(const char* what, int code) {
    std::fprintf(stderr, "bench_receipt: %s: %d\n", what, code);
    std::exit(1);
}

void Check(const char* what, int code) {
    if (code != 0)
        Fail(what, code);
}

// Microseconds of one run of f (see BestMeanMicros).
template <typename F> double MeanMicros(F&& f) {
    return BestMeanMicros(f, kWarmUp, kBatches, kReceipts);
}

// Time spent in the closes, to tell the close from the items.
double gCloseMicros = 0;
int gCloses = 0;

void Receipt(TLedgra& d) {
    d.SetCheckType(0);
    Check("OpenCheck", d.OpenCheck());
    for (int i = 0; i < kItems; ++i) {
        d.SetCheckType(1);
        d.SetPrice(Currency::FromRaw(1234500));
        d.SetQuantity(1 + i);
        d.SetTax1(1 + i % 2);
        d.SetDepartment(1);
        d.SetPaymentTypeSign(4);
        d.SetPaymentItemSign(1);
        d.SetStringForPrinting(QStringLiteral("Товар %1").arg(i + 1));
        Check("FNOperation", d.FNOperation());
    }
    d.SetSumm1(Currency::FromRaw(100000000));
    d.SetTaxType(1);
    d.SetStringForPrinting(QString());
    const auto start = std::chrono::steady_clock::now();
    Check("FNCloseCheckEx", d.FNCloseCheckEx());
    gCloseMicros +=
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    ++gCloses;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("LEDGRA_DATA_DIR", dir.path().toUtf8());
    auto comp = std::make_shared<TLedgraComponent>();
    comp->Set(PropertyId::ConnectionType, LedgraSettings::kEmbedded);
    comp->Set(PropertyId::Password, 30);
    TLedgra d(comp);

    d.SetSerialNumber(QStringLiteral("12345"));
    Check("SetSerialNumber", d.SetSerialNumber());
    d.SetINN(QStringLiteral("1234567894"));
    d.SetKKTRegistrationNumber(QStringLiteral("0000000001056534"));
    d.SetTaxType(1);
    d.SetWorkMode(0);
    Check("FNBuildRegistrationReport", d.FNBuildRegistrationReport());
    Check("OpenSession", d.OpenSession());

    const double receipt = MeanMicros([&] { Receipt(d); });
    const double baseline = MeanMicros([&] {
        for (int i = 0; i < kCallsPerReceipt; ++i)
            Check("GetShortECRStatus", d.GetShortECRStatus());
    });
    std::printf("receipt of %d items (%d calls): %.1f us; %d GetShortECRStatus: %.1f us; "
                "ratio %.2f (goal <= 1.5)\n",
                kItems, kCallsPerReceipt, receipt, kCallsPerReceipt, baseline, receipt / baseline);
    std::printf("of the receipt: the close %.1f us on average\n", gCloseMicros / gCloses);
    return 0;
}
