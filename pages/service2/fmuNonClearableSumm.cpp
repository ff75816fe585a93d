/*
 * Reads the fiscal storage's non-clearable sums through the driver and writes them as lines into
 * the page's memo. The plain button calls FNGetNonClearableSumm and shows Summ1 to Summ4. The
 * extended buttons set a check type and go through QueryEx, which calls FNGetNonClearableSummEx
 * and reads the sums back from the driver object. Type 5 gives four correction lines and every
 * other type gives sixteen lines and a total. The all-kinds button runs types 1 to 4 one after
 * another into the same memo.
 */
#include "pages/service2/fmuNonClearableSumm.h"

#include "driver/untDriver.h"
#include "platform/Translation.h"
#include "ui_fmuNonClearableSumm.h"

#include <QScopeGuard>
#include <QTextCursor>

namespace {
constexpr int kCorrectionType = 5;
constexpr int kSumCount = 16;
const QString kHyphens(25, QLatin1Char('-'));

// Formats a line as "label: value" with two decimals, for example "Приход: 12.50". The label goes
// through UTF-8 because asprintf takes a C string for %s.
QString SumLine(const QString& label, Currency value) {
    return QString::asprintf("%s: %.2f", label.toUtf8().constData(), value.ToDouble());
}

// The word of the header for a kind of receipt read back from the driver.
QString TypeWord(int type) {
    static const char* const kWords[] = {TrNoop("прихода"), TrNoop("возврата прихода"),
                                         TrNoop("расхода"), TrNoop("возврата расхода"),
                                         TrNoop("коррекции")};
    // Maps 1..5 to a word. Any other type gives an empty word, and the header then ends in " :".
    return type >= 1 && type <= 5 ? Tr(kWords[type - 1]) : QString();
}

Currency Summ(TDriver& d, int n) {
    using P = PropertyId;
    static constexpr P kSumm[kSumCount] = {
        P::Summ1, P::Summ2,  P::Summ3,  P::Summ4,  P::Summ5,  P::Summ6,  P::Summ7,  P::Summ8,
        P::Summ9, P::Summ10, P::Summ11, P::Summ12, P::Summ13, P::Summ14, P::Summ15, P::Summ16};
    // n counts from 1, so Summ(d, 1) reads Summ1 and Summ(d, 16) reads Summ16.
    return d.Object().Get(kSumm[n - 1]).value<Currency>();
}
} // namespace

TfmNonClearableSumm::TfmNonClearableSumm(QWidget* parent)
    : TPage(parent), ui(std::make_unique<Ui::TfmNonClearableSumm>()) {
    ui->setupUi(this);
    ConnectButton(ui->btnGetSumm, [this] { btnGetSummClick(); });
    ConnectButton(ui->btnGetSummEx, [this] { btnGetSummExClick(); });
    ConnectButton(ui->btnGetAllSummEx, [this] { btnGetAllSummExClick(); });
}

TfmNonClearableSumm::~TfmNonClearableSumm() = default;

void TfmNonClearableSumm::AddLine(const QString& line) {
    ui->Memo->appendPlainText(line);
}

void TfmNonClearableSumm::btnGetSummClick() {
    ui->Memo->clear();
    TDriver& d = Driver();
    Check(d.FNGetNonClearableSumm());
    AddLine(SumLine(Tr("Приход"), d.Summ1()));
    AddLine(SumLine(Tr("Возврат прихода"), d.Summ2()));
    AddLine(SumLine(Tr("Расход"), d.Summ3()));
    AddLine(SumLine(Tr("Возврат расхода"), d.Summ4()));
}

void TfmNonClearableSumm::QueryEx(int type) {
    TDriver& d = Driver();
    d.SetCheckType(type);
    Check(d.FNGetNonClearableSummEx());
    // The header uses the check type read back from the driver after the query, not the type that
    // was asked for.
    AddLine(QStringLiteral("%1 %2:").arg(Tr("Необн. суммы"), TypeWord(d.CheckType())));
    if (type == kCorrectionType) {
        // Fixed labels, padded to one width, not translated.
        static const char* const kLabels[] = {
            "Коррекция прихода         ", "Коррекция возврата прихода",
            "Коррекция расхода         ", "Коррекция возврата расхода"};
        for (int i = 0; i < 4; ++i)
            AddLine(SumLine(QString::fromUtf8(kLabels[i]), Summ(d, i + 1)));
        return;
    }
    // The total adds up the same sixteen values that are listed above it.
    Currency total;
    for (int n = 1; n <= kSumCount; ++n) {
        const Currency v = Summ(d, n);
        total = total + v;
        // A field width of -2 left-aligns the number, so "Summ1 " and "Summ10" take the same
        // width.
        AddLine(SumLine(QStringLiteral("Summ%1").arg(n, -2), v));
    }
    AddLine(kHyphens);
    AddLine(SumLine(QStringLiteral("Total "), total));
}

void TfmNonClearableSumm::btnGetSummExClick() {
    ui->Memo->clear();
    // Combo index 0 stands for type 1, so the five entries map to types 1 to 5.
    QueryEx(ui->cbCheckType->currentIndex() + 1);
}

void TfmNonClearableSumm::btnGetAllSummExClick() {
    ui->Memo->clear();
    // Painting is paused while four queries append their lines. The scope guard turns it back on
    // and moves the cursor to the top on any exit from the method.
    ui->Memo->setUpdatesEnabled(false);
    const auto done = qScopeGuard([this] {
        ui->Memo->setUpdatesEnabled(true);
        ui->Memo->moveCursor(QTextCursor::Start);
    });
    // Correction is not part of this run.
    for (int type = 1; type <= 4; ++type) {
        QueryEx(type);
        AddLine(kHyphens);
    }
}
