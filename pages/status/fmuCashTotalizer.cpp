/*
 * Lists cash registers in a text report, reading them one at a time from the driver: registers 0
 * to 255, or the extended 4096 to 4490, where listed registers show a whole count instead of a
 * sum. ReadList wraps each listing: it enables the stop button and clears FStopFlag, which the
 * loop checks before each register, and it turns an EAbort into the report's last line. A third
 * button has the driver sync the registers with the fiscal storage's counters.
 */
#include "pages/status/fmuCashTotalizer.h"

#include "driver/untDriver.h"
#include "pages/report/untStatusReport.h"
#include "platform/Translation.h"
#include "ui_fmuCashTotalizer.h"

#include <QCoreApplication>
#include <algorithm>
#include <array>

using namespace StatusReport;

namespace {

constexpr int kNameWidth = 56;
constexpr int kCashRegisterCount = 256;
constexpr int kFirstExRegister = 4096;
constexpr int kLastExRegister = 4490;

// The extended cash registers that count instead of summing.
constexpr std::array<int, 27> kCountRegisters = {
    4228, 4229, 4230, 4243, 4256, 4269, 4282, 4283, 4285, 4287, 4289, 4291, 4292, 4293,
    4306, 4319, 4332, 4345, 4346, 4348, 4350, 4352, 4354, 4355, 4357, 4359, 4361};
// IsCountRegister binary-searches this array, which needs it sorted; an unsorted edit fails to
// compile.
static_assert(std::is_sorted(kCountRegisters.begin(), kCountRegisters.end()));

// A count kept in a money register, rounded to a whole number (halves away
// from zero).
qint64 RoundToCount(Currency value) {
    // Money is kept in ten-thousandths: raw 25000 gives 30000 / 10000 = 3, and raw -25000 gives
    // -3, because the division truncates toward zero.
    return (value.raw + (value.raw < 0 ? -5000 : 5000)) / 10000;
}

} // namespace

TfmCashTotalizer::TfmCashTotalizer(QWidget* parent)
    : TPage(parent), ui(std::make_unique<Ui::TfmCashTotalizer>()) {
    ui->setupUi(this);
    // Rebinds the report, made with no widget, to the memo that setupUi just created.
    FReport = TReport(ui->Memo);
    SetReportFont(ui->Memo);

    const std::pair<QPushButton*, void (TfmCashTotalizer::*)()> buttons[] = {
        {ui->btnReadAll, &TfmCashTotalizer::btnReadAllClick},
        {ui->btnReadExCashReg, &TfmCashTotalizer::btnReadExCashRegClick},
        {ui->btnReadFNCounters, &TfmCashTotalizer::btnReadFNCountersClick},
    };
    for (const auto& b : buttons)
        connect(b.first, &QPushButton::clicked, this, [this, handler = b.second] {
            RunProtected([this, handler] { (this->*handler)(); });
            // The page protocol switched every button on; "Прервать" is only
            // for a list being read.
            ui->btnStop->setEnabled(false);
        });
    // Not through the page protocol: that would switch the list buttons on
    // while a list is being read.
    connect(ui->btnStop, &QPushButton::clicked, this, [this] { FStopFlag = true; });
}

TfmCashTotalizer::~TfmCashTotalizer() = default;

bool TfmCashTotalizer::IsCountRegister(int number) {
    return std::binary_search(kCountRegisters.begin(), kCountRegisters.end(), number);
}

void TfmCashTotalizer::ReadList(const std::function<void()>& build) {
    ui->btnStop->setEnabled(true);
    FStopFlag = false;
    try {
        build();
    } catch (const EAbort& e) {
        FReport.AddText(AbortText(e));
    }
}

void TfmCashTotalizer::btnReadAllClick() {
    ReadList([this] {
        TDriver& d = Driver();
        FReport.Clear();
        AddListCaption(FReport, Tr(" ДЕНЕЖНЫЕ РЕГИСТРЫ:"));
        for (int number = 0; number < kCashRegisterCount; ++number) {
            if (FStopFlag)
                RaiseInterrupted();
            d.SetRegisterNumber(number);
            // A failed read raises, which ends the list through ReadList.
            if (d.GetCashReg() != 0)
                RaiseDeviceError(d);
            FReport.AddText(RegisterLine(number, d.NameCashReg(), kNameWidth,
                                         d.AmountToStr(d.ContentsOfCashRegister())));
            // Lets a click on the stop button set FStopFlag while the loop runs.
            QCoreApplication::processEvents();
        }
        ui->Memo->moveCursor(QTextCursor::Start);
    });
}

void TfmCashTotalizer::btnReadExCashRegClick() {
    ReadList([this] {
        TDriver& d = Driver();
        FReport.Clear();
        AddListCaption(FReport, Tr(" ДЕНЕЖНЫЕ РЕГИСТРЫ (К):"));
        for (int number = kFirstExRegister; number <= kLastExRegister; ++number) {
            if (FStopFlag)
                RaiseInterrupted();
            d.SetRegisterNumber(number);
            if (d.GetCashRegEx() != 0)
                RaiseDeviceError(d);
            const Currency content = d.ContentsOfCashRegister();
            // Count registers show a whole number; the rest show money text.
            const QString value = IsCountRegister(number) ? QString::number(RoundToCount(content))
                                                          : d.AmountToStr(content);
            FReport.AddText(RegisterLine(number, d.NameCashRegEx(), kNameWidth, value));
            QCoreApplication::processEvents();
        }
        ui->Memo->moveCursor(QTextCursor::Start);
    });
}

void TfmCashTotalizer::btnReadFNCountersClick() {
    // One driver call rather than a list, so there is no stop button and no report.
    Check(Driver().FNCountersSync());
}
