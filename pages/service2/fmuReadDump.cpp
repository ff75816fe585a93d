/*
 * Reads one memory of the register, chosen in the device combo, through the dump commands. By
 * hand, DampRequest reports the block count and GetData fetches one block, which is shown as
 * formatted lines. For a full download, btnDownloadClick requests the dump and StartDownload
 * resets the state and starts a TNotifyThread that runs ThreadProc. ThreadProc appends each block
 * to FDump and advances the atomic FBlockNumber, while a 500 ms timer copies that count to the
 * progress bar and label. When the worker ends, OnTerminate calls Completed, which restores the
 * buttons and warns if a block failed. The shared FStopFlag ends the loop early, and Show and Save
 * work on the bytes collected in FDump.
 */
#include "pages/service2/fmuReadDump.h"

#include "common/RunHandler.h"
#include "common/untNotifyThread.h"
#include "driver/DeviceFacts.h"
#include "driver/untDriver.h"
#include "pages/service2/fmuDump.h"
#include "pages/service2/untDumpFormat.h"
#include "platform/Translation.h"
#include "ui_fmuReadDump.h"

#include <QMessageBox>
#include <QScopeGuard>

namespace {
namespace D = Ledgra::DumpDevice;
// Sets how often the progress bar and label are refreshed during a download.
constexpr int kTimerMs = 500;

const struct {
    const char* text;
    int code;
} kDevices[] = {
    {TrNoop("00h Стационарная проверка ФП"), D::FiscalMemoryCheck},
    {TrNoop("01h Накопитель ФП1"), D::FiscalMemory1},
    {TrNoop("02h Накопитель ФП2"), D::FiscalMemory2},
    {TrNoop("03h Часы"), D::Clock},
    {TrNoop("04h Энергонезависимая память"), D::NonVolatile},
    {TrNoop("05h Процессор ФП / Память программ ФП"), D::FiscalProcessor},
    {TrNoop("06h Память программ"), D::ProgramMemory},
    {TrNoop("07h Оперативная память"), D::Ram},
    {TrNoop("08h Образ файловой системы"), D::FileSystemImage},
    {TrNoop("09h Образ uLinux"), D::SystemImage},
    {TrNoop("0Ah Исполняемый файл ПО"), D::Executable},
    {TrNoop("86h Память программ КЯ"), D::SecureProgramMemory},
};
} // namespace

// The stop button, progress bar and block label start off or hidden and only come into use during
// a download.
TfmReadDump::TfmReadDump(QWidget* parent) : TPage(parent), ui(std::make_unique<Ui::TfmReadDump>()) {
    ui->setupUi(this);
    ui->btnStop->setEnabled(false);
    ui->pbProgress->hide();
    ui->lblBlocksReceived->hide();
    FTimer.setInterval(kTimerMs);
    connect(&FTimer, &QTimer::timeout, this, [this] { TimerTick(); });

    // These defaults ask for a file, show a message box and run the viewer modally. Tests replace
    // them through the public members.
    SaveFileName = [this] { return AskDumpFileName(this); };
    ShowWarning = [this](const QString& text) {
        QMessageBox::warning(this, ProgramCaption(), text);
    };
    // The viewer passed in is the TfmDump built in btnShowClick, which is run here as a modal
    // dialog.
    ShowViewer = [](QWidget& viewer) { static_cast<QDialog&>(viewer).exec(); };

    ConnectButton(ui->btnDampRequest, [this] { btnDampRequestClick(); });
    ConnectButton(ui->btnGetData, [this] { btnGetDataClick(); });
    ConnectButton(ui->btnInterruptDataStream, [] { Driver().InterruptDataStream(); });
    connect(ui->btnDownload, &QPushButton::clicked, this,
            [this] { RunHandler(this, [this] { btnDownloadClick(); }); });
    connect(ui->btnStop, &QPushButton::clicked, this, [this] { btnStopClick(); });
    connect(ui->btnShow, &QPushButton::clicked, this,
            [this] { RunHandler(this, [this] { btnShowClick(); }); });
    connect(ui->btnSave, &QPushButton::clicked, this,
            [this] { RunHandler(this, [this] { btnSaveClick(); }); });
}

TfmReadDump::~TfmReadDump() {
    // The worker ends after its current block; the thread object joins it.
    FStopFlag = true;
    FThread.reset();
}

void TfmReadDump::Initialize() {
    ui->cbDevice->clear();
    for (const auto& d : kDevices)
        ui->cbDevice->addItem(Tr(d.text), d.code);
    ui->cbDevice->setCurrentIndex(0);
}

int TfmReadDump::DeviceCode() const {
    const QVariant code = ui->cbDevice->currentData();
    // When an item has no data, the combo index is used as the code.
    return code.isValid() ? code.toInt() : ui->cbDevice->currentIndex();
}

bool TfmReadDump::Downloading() const {
    // Returns true only while a worker exists and has not finished. Before the first download it
    // returns false.
    return FThread && !FThread->Finished();
}

void TfmReadDump::EnableButtons(bool value) {
    // The base class switches the page's buttons. When they are turned back on, the stop button is
    // turned off again.
    TPage::EnableButtons(value);
    // "Прервать" is for a running download only.
    if (value)
        ui->btnStop->setEnabled(false);
}

void TfmReadDump::btnDampRequestClick() {
    TDriver& d = Driver();
    ui->edtBlockCount->clear();
    d.SetDeviceCode(DeviceCode());
    Check(d.DampRequest());
    // Shows the block count that the driver reports after DampRequest.
    ui->edtBlockCount->setText(QString::number(d.DataBlockNumber()));
}

void TfmReadDump::btnGetDataClick() {
    TDriver& d = Driver();
    ui->memBlock->clear();
    ui->edtBlockNumber->clear();
    Check(d.GetData());
    ui->edtBlockNumber->setText(QString::number(d.DataBlockNumber()));
    // The block comes back as a string, is turned into bytes, and is then laid out as dump lines.
    ui->memBlock->setPlainText(DumpBlockLines(StringToBytes(d.DataBlock())).join('\n'));
}

void TfmReadDump::btnDownloadClick() {
    EnableButtons(false);
    ui->btnStop->setEnabled(true);
    // Until the worker runs, any end brings the buttons back.
    auto restore = qScopeGuard([this] { EnableButtons(true); });
    TDriver& d = Driver();
    d.SetDeviceCode(DeviceCode());
    Check(d.DampRequest());
    // The block count is read on this thread before the worker starts, and the worker's loop runs
    // up to it.
    FCount = d.DataBlockNumber();
    FStopFlag = false;
    StartDownload();
    restore.dismiss();
}

void TfmReadDump::StartDownload() {
    FDump.clear();
    FBlockNumber = 0;
    FResultCode = 0;
    FResultCodeDescription.clear();
    FStopFlag = false;
    ui->btnStop->setEnabled(true);
    // qMax keeps the maximum at 1 or more. A count of 0 would give a bar with a maximum of 0,
    // which QProgressBar draws as a busy indicator.
    ui->pbProgress->setMaximum(qMax(FCount, 1));
    ui->pbProgress->setValue(0);
    ui->pbProgress->show();
    ui->lblBlocksReceived->setText(Tr("Получено блоков: %1").arg(0));
    ui->lblBlocksReceived->show();

    // Any earlier worker object is dropped before the new one is made.
    FThread.reset();
    // The worker keeps the driver object alive while it runs.
    std::shared_ptr<TDriver> driver = DriverRef();
    FThread =
        std::make_unique<TNotifyThread>([this, driver](TNotifyThread*) { ThreadProc(*driver); });
    // OnTerminate is the only path to Completed, so the buttons come back only when the worker
    // ends.
    FThread->OnTerminate = [this](TNotifyThread*) { Completed(); };
    FThread->Start();
    // The timer is started after the worker, and Completed stops it.
    FTimer.start();
}

void TfmReadDump::ThreadProc(TDriver& d) {
    bool failed = false;
    // The loop ends at FCount blocks, at a stop request checked before each block, or at the first
    // failed GetData.
    for (int i = 0; i < FCount && !FStopFlag; ++i) {
        // A nonzero return counts as failure. The code and its text are kept for Completed to
        // show.
        if (d.GetData() != 0) {
            FResultCode = d.ResultCode();
            FResultCodeDescription = d.ResultCodeDescription();
            failed = true;
            break;
        }
        // Blocks are appended in the order they are received, so FDump holds the whole dump in
        // sequence.
        FDump += StringToBytes(d.DataBlock());
        // FBlockNumber is the number of blocks appended so far, so after the third block it is 3.
        FBlockNumber = i + 1;
    }
    // Finished or stopped: the register's stream is closed.
    if (!failed)
        d.InterruptDataStream();
}

void TfmReadDump::Completed() {
    FTimer.stop();
    // One last tick copies the final count before the bar and label are hidden.
    TimerTick();
    // Only now, with the worker ended, may the page's buttons drive the
    // driver again.
    EnableButtons(true);
    ui->pbProgress->hide();
    ui->lblBlocksReceived->hide();
    // StartDownload sets FResultCode to 0, so only a failed block shows the warning. A stopped run
    // does not.
    if (FResultCode != 0)
        ShowWarning(Tr("Ошибка %1: %2").arg(FResultCode).arg(FResultCodeDescription) +
                    QStringLiteral("\n\r"));
}

void TfmReadDump::TimerTick() {
    ui->pbProgress->setValue(FBlockNumber);
    // load() reads the atomic as a plain int, which is what arg needs.
    ui->lblBlocksReceived->setText(Tr("Получено блоков: %1").arg(FBlockNumber.load()));
}

void TfmReadDump::btnStopClick() {
    // The worker ends after its current block; the buttons come back when it
    // has ended (Completed), not before.
    FStopFlag = true;
    // The bar is hidden at once, while the label stays until Completed hides it.
    ui->btnStop->setEnabled(false);
    ui->pbProgress->hide();
}

void TfmReadDump::btnShowClick() {
    // The viewer gets the bytes collected so far together with the selected code and the driver's
    // description of it.
    TfmDump viewer(FDump, {DeviceCode(), Driver().DeviceCodeDescription()}, this);
    ShowViewer(viewer);
}

void TfmReadDump::btnSaveClick() {
    const QString name = SaveFileName();
    // An empty name, as from a cancelled dialog, saves nothing.
    if (!name.isEmpty())
        SaveDumpFile(name, FDump);
}
