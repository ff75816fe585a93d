/*
 * Writes a boot loader or firmware file to the register's SD card block by block, and formats the
 * card. WriteFile asks for the file. LoadFile checks the register's version and the file's size,
 * then sends the file in kSDBlockSize pieces while it advances the driver's block number and the
 * progress bar and watches FStopFlag. The stop button sets FStopFlag through the event loop, which
 * LoadFile keeps running between blocks.
 */
#include "pages/service/fmuSDCard.h"

#include "driver/DeviceFacts.h"
#include "driver/untDriver.h"
#include "pages/service/untService.h"
#include "platform/LedgraErrors.h"
#include "platform/Translation.h"
#include "shell/untFileFolders.h"
#include "ui_fmuSDCard.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QScopeGuard>

namespace {
// The largest file the card takes.
constexpr qint64 kMaxFileSize = 32LL * 1024 * 1024;
} // namespace

TfmSDCard::TfmSDCard(QWidget* parent) : TPage(parent), ui(std::make_unique<Ui::TfmSDCard>()) {
    ui->setupUi(this);
    ConnectButton(ui->btnLoadLoader, [this] { WriteFile(Ledgra::SDFileType::Loader); });
    ConnectButton(ui->btnLoadFirmware, [this] { WriteFile(Ledgra::SDFileType::Firmware); });
    // Pressed while a transfer runs: asks it to stop after the current block.
    connect(ui->btnStop, &QPushButton::clicked, this, [this] { FStopFlag = true; });
    ConnectButton(ui->btnFormatSDCard, [this] {
        // The command is the raw bytes of kSDFormatCommand, with its length taken by sizeof, and
        // it is sent unchanged through the driver.
        const TBytes command(reinterpret_cast<const char*>(Ledgra::kSDFormatCommand),
                             sizeof(Ledgra::kSDFormatCommand));
        Check(Driver().SendCommand(command));
    });
}

TfmSDCard::~TfmSDCard() = default;

void TfmSDCard::EnableButtons(bool value) {
    TPage::EnableButtons(value);
    // Runs after the base call, so enabling the page's buttons never turns on the stop button;
    // only LoadFile turns it on, and only during a transfer.
    ui->btnStop->setEnabled(false);
}

void TfmSDCard::WriteFile(int fileType) {
    QFileDialog dlgOpen(this);
    dlgOpen.setObjectName(QStringLiteral("dlgOpen"));
    dlgOpen.setAcceptMode(QFileDialog::AcceptOpen);
    dlgOpen.setFileMode(QFileDialog::ExistingFile);
    dlgOpen.setNameFilters({QStringLiteral("*.bin"), QStringLiteral("*.*")});
    dlgOpen.setDefaultSuffix(QStringLiteral("bin"));
    const QString file = ExecFileDialog(dlgOpen, QStringLiteral("SDCard"));
    if (!file.isEmpty())
        LoadFile(fileType, file);
}

void TfmSDCard::LoadFile(int fileType, const QString& fileName) {
    TDriver& d = Driver();
    // However the transfer ends, a device error is shown in the result label
    // and "Прервать" goes off again.
    const auto finish = qScopeGuard([this, &d] {
        ui->btnStop->setEnabled(false);
        if (d.ResultCode() != 0) {
            ui->lblResult->setText(Tr("Ошибка: ") + d.ResultCodeDescription());
            ui->lblResult->setVisible(true);
        }
    });
    Check(d.GetECRStatus());
    // The D.3 prefix matters only later, where it decides whether a loader gets the closing empty
    // block.
    const bool versionD3 = d.ECRSoftVersion().startsWith(QLatin1String("D.3"));
    ui->lblProgress->setText(Tr("Загрузка: 0%"));
    ui->pbProgress->setValue(0);
    ui->lblResult->setVisible(false);
    // Lets the reset labels and the progress bar repaint before the transfer holds the thread.
    QCoreApplication::processEvents();

    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EError(Tr("Не удалось открыть файл %1").arg(fileName));
    // The size is checked before readAll, so a file over 32 MiB is never read into memory.
    if (file.size() > kMaxFileSize)
        throw EError(Tr("Файл слишком велик для SD-карты: %1").arg(fileName));
    d.SetFileType(fileType);
    const QByteArray data = file.readAll();
    if (!Service::ValidSDFileSize(fileType, data.size()))
        throw EError(Tr("Invalid file size"));

    ui->pbProgress->setRange(0, 100);
    ui->pbProgress->setValue(1);
    ui->btnStop->setEnabled(true);
    FStopFlag = false;
    d.SetBlockNumber(0);
    const qint64 size = data.size();
    for (qint64 offset = 0; offset < size; offset += Ledgra::kSDBlockSize) {
        const QByteArray piece = data.mid(offset, Ledgra::kSDBlockSize);
        // Latin-1 maps each byte from 0 to 255 onto one character, so the block's byte values pass
        // through one for one.
        d.SetBlockData(QString::fromLatin1(piece));
        Check(d.LoadBlockOnSDCard());
        d.SetBlockNumber(d.BlockNumber() + 1);
        // The next offset counts from 1, so the last block may pass the end:
        // the progress stops at 100. In 64 bits, so no product overflows.
        const qint64 next = offset + Ledgra::kSDBlockSize + 1;
        // Example with block size B and a file of 2.5 B: the first pass gives (B+1)*100/2.5B,
        // about 40; the second gives about 80; the third would be about 120 and is capped at 100.
        const int percent = int(qMin<qint64>(100, next * 100 / size));
        ui->pbProgress->setValue(percent);
        ui->lblProgress->setText(Tr("Загрузка: ") + QString::number(percent) + QLatin1Char('%'));
        // The stop takes effect only after the current block has gone. The thrown error still runs
        // the guard above as the stack unwinds.
        if (FStopFlag)
            throw EError(Tr("Операция отменена"));
        // Handles pending clicks; this is how a press of the stop button reaches FStopFlag during
        // the loop.
        QCoreApplication::processEvents();
    }
    if (Service::NeedsClosingBlock(versionD3, fileType, size)) {
        d.SetBlockData(QString());
        Check(d.LoadBlockOnSDCard());
    }
    ui->lblResult->setText(Tr("Запись прошла успешно"));
    ui->lblResult->setVisible(true);
}
