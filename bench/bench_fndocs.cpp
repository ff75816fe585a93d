// The document list of the page "Данные" over an archive of 5,000 documents
// on the embedded virtual register, against 5,000 bare FNFindDocument calls
// on the same driver object in the same run (goal: at most 1.3x), and the
// longest time the window thread went without handling its events while
// the list was read (goal: at most 50 ms).

#include "bench/BenchSupport.h"
#include "driver/untDriver.h"
#include "pages/fndocs/fmuFNData.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int kDocuments = 5000;

void Fail(const char* what) {
    std::fprintf(stderr, "%s: %d %s\n", what, Driver().ResultCode(),
                 qPrintable(Driver().ResultCodeDescription()));
    std::exit(1);
}

// A registered register with an open shift and receipts up to kDocuments
// documents.
void MakeArchive() {
    TDriver& d = Driver();
    d.SetPassword(30);
    d.SetSerialNumber(QStringLiteral("12345"));
    if (d.SetSerialNumber() != 0)
        Fail("serial");
    d.SetINN(QStringLiteral("1234567894"));
    d.SetKKTRegistrationNumber(QStringLiteral("0000000001056534"));
    d.SetTaxType(1);
    d.SetWorkMode(0);
    if (d.FNBuildRegistrationReport() != 0 || d.OpenSession() != 0)
        Fail("registration");
    for (;;) {
        d.FNGetStatus();
        if (d.DocumentNumber() >= kDocuments)
            break;
        d.SetCheckType(1);
        d.SetPrice(*Currency::Parse(QStringLiteral("10")));
        d.SetQuantity(1);
        d.SetTax1(1);
        d.SetDepartment(1);
        d.SetPaymentTypeSign(4);
        d.SetPaymentItemSign(1);
        d.SetStringForPrinting(QStringLiteral("Товар"));
        if (d.FNOperation() != 0)
            Fail("item");
        d.SetSumm1(*Currency::Parse(QStringLiteral("10")));
        d.SetTaxType(1);
        if (d.FNCloseCheckEx() != 0)
            Fail("close");
    }
}

qint64 BareFinds() {
    TDriver& d = Driver();
    QElapsedTimer t;
    t.start();
    for (int n = 1; n <= kDocuments; ++n) {
        d.SetDocumentNumber(n);
        if (d.FNFindDocument() != 0)
            Fail("find");
    }
    return t.elapsed();
}

struct TPageRun {
    qint64 elapsed = 0;
    qint64 longestGap = 0;
    int rows = 0;
};

TPageRun PageList() {
    TfmFNData page;
    page.SelectRange = [](int lastNumber, int& first, int& last) {
        first = 1;
        last = lastNumber;
        return true;
    };
    TPageRun run;
    QElapsedTimer gap;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { run.longestGap = std::max(run.longestGap, gap.restart()); });
    ticker.start(5);
    QElapsedTimer t;
    t.start();
    gap.start();
    page.findChild<QPushButton*>(QStringLiteral("btnRefresh"))->click();
    // The window thread waits in its event loop, as in the program (a
    // processEvents loop would spin and take the worker's processor time).
    QEventLoop loop;
    QTimer done;
    QObject::connect(&done, &QTimer::timeout, [&] {
        if (!page.InReadingState())
            loop.quit();
    });
    done.start(5);
    loop.exec();
    run.elapsed = t.elapsed();
    // The end's own work (the list built, the first document shown) counts.
    run.longestGap = std::max(run.longestGap, gap.elapsed());
    run.rows = page.findChild<QTreeView*>(QStringLiteral("lvDocuments"))->model()->rowCount();
    return run;
}

} // namespace

int main(int argc, char** argv) {
    TBenchApp app(argc, argv);
    MakeArchive();
    // Both twice, alternating, so neither profits from running second.
    qint64 bare = BareFinds();
    TPageRun page = PageList();
    bare = std::min(bare, BareFinds());
    const TPageRun again = PageList();
    if (again.elapsed < page.elapsed)
        page.elapsed = again.elapsed;
    page.longestGap = std::max(page.longestGap, again.longestGap);
    const double ratio = bare > 0 ? double(page.elapsed) / double(bare) : 0;
    std::printf("documents: %d (listed %d)\n", kDocuments, page.rows);
    std::printf("bare FNFindDocument: %lld ms\n", static_cast<long long>(bare));
    std::printf("page list: %lld ms\n", static_cast<long long>(page.elapsed));
    std::printf("ratio: %.2f (goal <= 1.30)\n", ratio);
    std::printf("longest window-thread gap: %lld ms (goal <= 50)\n",
                static_cast<long long>(page.longestGap));
    return page.rows == kDocuments && ratio <= 1.3 && page.longestGap <= 50 ? 0 : 1;
}
