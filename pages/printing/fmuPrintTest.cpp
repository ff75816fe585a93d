/*
 * Runs three printing tests from button clicks: locked passes repeated until stopped, a counted
 * run of lines for the print speed, and a sample in each font. The loops run on the GUI thread and
 * call QCoreApplication::processEvents, so a stop click sets FStopFlag while a loop runs, and the
 * loop sees it at its next check. The lock test reads time and pauses only through Elapsed and
 * Wait, which the constructor sets.
 */
#include "pages/printing/fmuPrintTest.h"

#include "driver/untDriver.h"
#include "platform/Translation.h"
#include "ui_fmuPrintTest.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace {

constexpr int kLockedLines = 10;
constexpr int kLockRetryMs = 100;
constexpr int kAfterUnlockMs = 500;
constexpr int kDefaultSampleWidth = 40;

const QString kSeparator = QStringLiteral("-------------------------------");

// "0123456789" eleven times: the font test's sample.
QString SampleLine() {
    return QStringLiteral("0123456789").repeated(11);
}

QString Fixed(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

// Waits ms milliseconds of the steady clock, handling the window's messages.
void SpinWait(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
}

} // namespace

TfmPrintTest::TfmPrintTest(QWidget* parent)
    : TPage(parent), ui(std::make_unique<Ui::TfmPrintTest>()) {
    ui->setupUi(this);
    // Wait and Elapsed get their real behaviour here and can be replaced afterwards. The clock is
    // held by a shared_ptr, so every copy of the lambda reads the same started timer, and Elapsed
    // counts milliseconds since the page was built.
    Wait = SpinWait;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    Elapsed = [clock] { return clock->elapsed(); };
    ui->btnStopLockTest->setEnabled(false);
    ui->btnStopSpeedTest->setEnabled(false);
    ConnectButton(ui->btnStartLockTest, [this] { btnStartLockTestClick(); });
    ConnectButton(ui->btnStartSpeedTest, [this] { btnStartSpeedTestClick(); });
    ConnectButton(ui->btnFontTest, [this] { btnFontTestClick(); });
    for (QPushButton* stop : {ui->btnStopLockTest, ui->btnStopSpeedTest})
        connect(stop, &QPushButton::clicked, this, [this] { FStopFlag = true; });
}

TfmPrintTest::~TfmPrintTest() {
    FStopFlag = true;
}

void TfmPrintTest::closeEvent(QCloseEvent* event) {
    FStopFlag = true;
    TPage::closeEvent(event);
}

void TfmPrintTest::EnableButtons(bool value) {
    TPage::EnableButtons(value);
    if (value) {
        ui->btnStopLockTest->setEnabled(false);
        ui->btnStopSpeedTest->setEnabled(false);
    }
}

void TfmPrintTest::btnStartLockTestClick() {
    FStopFlag = false;
    ui->btnStopLockTest->setEnabled(true);
    ui->btnStartLockTest->setEnabled(false);
    // The run always ends disconnected, also after an error.
    struct DisconnectAtEnd {
        ~DisconnectAtEnd() {
            // A destructor is noexcept by default, so an exception leaving Disconnect would
            // terminate the program; the catch keeps it inside.
            try {
                Driver().Disconnect();
            } catch (const std::exception&) {
                // The error that ended the run is the one to show.
            }
        }
    } disconnect;
    int repeats = 0, errors = 0;
    const qint64 start = Elapsed();
    while (!FStopFlag) {
        bool failed = false;
        LockTestPass(repeats, errors, start, failed);
        if (failed && ui->chbStopOnError->isChecked())
            break;
    }
}

// One pass. Its result starts clean: a pass that could not lock the port is
// a failed pass, never judged by an earlier pass's print result.
void TfmPrintTest::LockTestPass(int& repeats, int& errors, qint64 start, bool& failed) {
    TDriver& d = Driver();
    ++repeats;
    // Starts nonzero, so a LockPort that throws counts as a failed lock just as a nonzero result
    // does.
    int lock = -1;
    try {
        lock = d.LockPort();
    } catch (const std::exception&) {
        // Counted as a failed lock below.
    }
    int printed = 0;
    if (lock != 0) {
        Wait(kLockRetryMs);
    } else {
        const qint64 pid = QCoreApplication::applicationPid();
        d.SetStringForPrinting(kSeparator);
        printed = d.PrintString();
        d.WaitForPrinting();
        // Each line is printed only while the previous print returned 0; the first nonzero result
        // skips the rest and fails the pass. The process id in every line marks which program
        // printed it.
        for (int i = 1; i <= kLockedLines && printed == 0; ++i) {
            d.SetStringForPrinting(Tr("%1: Строка для печати(ID:%2)").arg(i).arg(pid));
            printed = d.PrintString();
            d.WaitForPrinting();
        }
        // Feed, cut and unlock run whatever printing returned, and their own results are not
        // checked: only the lock and print results decide failed.
        d.SetCutType(true);
        d.FeedDocument();
        d.CutCheck();
        d.UnlockPort();
        Wait(kAfterUnlockMs);
    }
    failed = lock != 0 || printed != 0;
    if (failed)
        ++errors;

    const qint64 elapsed = Elapsed() - start;
    // Guards the divisions below; repeats is at least 1 here. Example: 5 passes, 1 error and 2500
    // ms give speed 2, error rate 20.00, test time 2 and command time 500.
    if (elapsed <= 0)
        return;
    ui->lblRepCountValue->setText(QString::number(repeats));
    ui->lblErrCountValue->setText(QString::number(errors));
    ui->lblSpeedValue->setText(QString::number(qint64(repeats) * 1000 / elapsed));
    ui->lblErrRateValue->setText(Fixed(errors * 100.0 / repeats, 2));
    ui->lblTestTimeValue->setText(QString::number(elapsed / 1000));
    ui->lblCommandTimeValue->setText(QString::number(elapsed / repeats));
    QCoreApplication::processEvents();
}

void TfmPrintTest::btnStartSpeedTestClick() {
    ui->btnStopSpeedTest->setEnabled(true);
    FStopFlag = false;
    ui->lblPrintSpeedValue->clear();
    QCoreApplication::processEvents();

    TDriver& d = Driver();
    const int count = ui->seStringCount->value();
    const qint64 start = Elapsed();
    d.SetFontType(1);
    d.SetUseReceiptRibbon(true);
    d.SetUseJournalRibbon(false);
    double speed = 0;
    for (int k = 1; k <= count && !FStopFlag; ++k) {
        d.SetStringForPrinting(QStringLiteral("%1 %2").arg(Tr("Строка ")).arg(k));
        if (d.PrintString() != 0)
            break;
        if (const qint64 elapsed = Elapsed() - start; elapsed > 0)
            speed = k * 1000.0 / elapsed;
        ui->lblPrintSpeedValue->setText(Fixed(speed, 3));
        QCoreApplication::processEvents();
    }
}

void TfmPrintTest::btnFontTestClick() {
    TDriver& d = Driver();
    d.SetUseReceiptRibbon(true);
    d.SetUseJournalRibbon(false);
    const QString sample = SampleLine();
    d.SetFontType(1);
    if (d.GetFontMetrics() != 0)
        return;
    const int count = d.FontCount();
    for (int font = 1; font <= count; ++font) {
        d.SetFontType(font);
        if (d.GetFontMetrics() != 0)
            return;
        // Characters in one line of this font: a print width of 576 and a char width of 12 give 48
        // of the 110 sample characters; a char width of 0 falls back to 40.
        const int width = d.CharWidth() > 0 ? d.PrintWidth() / d.CharWidth() : kDefaultSampleWidth;
        d.SetStringForPrinting(QStringLiteral("%1 %2").arg(Tr("Шрифт")).arg(font));
        if (d.PrintStringWithFont() != 0)
            return;
        d.SetStringForPrinting(sample.left(width));
        if (d.PrintStringWithFont() != 0)
            return;
    }
}
