/*
 * Driver steps the graphics pages call in turn: each sets the driver properties a command reads,
 * then runs the command and hands its result to TPage::Check. The bar steps build rows of 0xFF
 * bytes, each byte eight black dots, and pass them as Latin1 strings so every byte stays one
 * character. The file steps read 2D code data with a size cap before it is kept.
 */
#include "pages/printing/untGraphicsSteps.h"

#include "common/RunHandler.h"
#include "driver/BinUtils.h"
#include "driver/untDriver.h"
#include "platform/FileLimits.h"
#include "platform/LedgraErrors.h"
#include "platform/Translation.h"
#include "shell/untFileFolders.h"
#include "shell/untPages.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QThread>

namespace GraphicsSteps {

namespace {
constexpr int kCutFeedLines = 10;
constexpr int kBarLines = 10;
constexpr int kBarGraphicsBytes = 80;
constexpr int kBarGraphicsPause = 100;
} // namespace

void SetRibbons(QWidget& page) {
    // A box the page does not have counts as unchecked, so its flag goes to the driver as false.
    const auto checked = [&](const char* name) {
        const auto* box = page.findChild<QCheckBox*>(QLatin1String(name));
        return box && box->isChecked();
    };
    TDriver& d = Driver();
    d.SetUseReceiptRibbon(checked("chbUseReceiptRibbon"));
    d.SetUseJournalRibbon(checked("chbUseJournalRibbon"));
    d.SetUseSlipDocument(checked("chbUseSlipDocument"));
    d.SetDelayedPrint(checked("chbDelayedPrint"));
    d.SetUseSlipCheck(checked("chbUseSlipCheck"));
}

void Cut(TPage& page) {
    TDriver& d = Driver();
    // Only the receipt ribbon is selected before the feed, whatever the page's boxes say.
    d.SetUseJournalRibbon(false);
    d.SetUseReceiptRibbon(true);
    d.SetUseSlipDocument(false);
    d.SetStringQuantity(kCutFeedLines);
    page.Check(d.FeedDocument());
    d.SetCutType(true);
    page.Check(d.CutCheck());
}

void FullWidthBarLine(TPage& page) {
    TDriver& d = Driver();
    d.SetFontType(1);
    page.Check(d.GetFontMetrics());
    d.SetLineNumber(kBarLines);
    // One byte covers eight dots: a print width of 576 gives 72 bytes; qMax keeps a negative width
    // from giving a negative size.
    d.SetLineData(Latin1(QByteArray(qMax(0, d.PrintWidth() / 8), char(0xFF))));
    page.Check(d.PrintLine());
}

void FullWidthBarGraphics(TPage& page) {
    TDriver& d = Driver();
    Pause(kBarGraphicsPause);
    // 80 bytes, 640 dots, whatever the printer's width; the same row goes into each of the ten
    // lines, which are then drawn as one range.
    d.SetLineData(Latin1(QByteArray(kBarGraphicsBytes, char(0xFF))));
    for (int line = 1; line <= kBarLines; ++line) {
        d.SetLineNumber(line);
        page.Check(d.LoadLineData());
    }
    d.SetFirstLineNumber(1);
    d.SetLastLineNumber(kBarLines);
    page.Check(d.Draw());
}

bool ContinueExecution(QWidget* parent) {
    TDriver& d = Driver();
    const QString text =
        QStringLiteral("Error %1: %2").arg(d.ResultCode()).arg(d.ResultCodeDescription()) +
        QStringLiteral("\n\rContinue?");
    return QMessageBox::question(parent, ProgramCaption(), text,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void Pause(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        // Events run for at most 10 ms at a time with a 5 ms sleep between, so the wait can end a
        // little past ms.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

QString BlockHex(const QByteArray& bytes) {
    return StrToHex(bytes, true);
}

void OpenCodeFile(const QString& fileName, QByteArray& data, QLineEdit& status) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EError(Tr("Не удалось открыть файл %1").arg(fileName));
    // A wrong choice (a device, a disk image) must not fill the memory.
    const auto bytes = Platform::ReadAtMost(file, kMaxCodeFileBytes);
    // An empty result means the file held more than the limit.
    if (!bytes)
        throw EError(Tr("Файл %1 больше %2 байт").arg(fileName).arg(kMaxCodeFileBytes));
    // Checked after reading, so a read that fails partway is reported as a failure to open.
    if (file.error() != QFileDevice::NoError)
        throw EError(Tr("Не удалось открыть файл %1").arg(fileName));
    data = *bytes;
    status.setText(Tr("Файл открыт, длина %1 байт").arg(data.size()));
}

void ChooseCodeFile(QWidget* parent, QByteArray& data, QLineEdit& status) {
    QFileDialog dlgOpen(parent);
    dlgOpen.setObjectName(QStringLiteral("dlgOpen"));
    dlgOpen.setAcceptMode(QFileDialog::AcceptOpen);
    dlgOpen.setFileMode(QFileDialog::ExistingFile);
    const QString file = ExecFileDialog(dlgOpen, QStringLiteral("Barcode"));
    // An empty name leaves data and status as they were.
    if (!file.isEmpty())
        OpenCodeFile(file, data, status);
}

} // namespace GraphicsSteps
