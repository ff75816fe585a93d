/*
 * Builds the firmware update page. Starting an update runs up to three checks, each a driver call
 * whose negative code aborts through Check and whose zero code allows a warning: the link type,
 * the fiscal storage's compatibility with FFD 1.2, and whether the shift is closed. Each warning
 * asks OK or Cancel, and Cancel throws EAbort before anything is sent. Then the method and the
 * file go to the driver, UpdateFirmware starts, and a 300 ms timer shows the status until it
 * leaves Running.
 */
#include "pages/service/fmuFirmwareUpdate.h"

#include "driver/DeviceFacts.h"
#include "driver/untDriver.h"
#include "pages/service/untService.h"
#include "platform/LedgraErrors.h"
#include "platform/Translation.h"
#include "shell/untFileFolders.h"
#include "ui_fmuFirmwareUpdate.h"

#include <QFileDialog>

namespace {
constexpr int kPollMs = 300;
// PortNumber of the register's link: the RS-232 port, and the one reached
// through the control module.
constexpr int kPortRs232 = 0;
constexpr int kPortControlModule = 3;
// The ECRMode compared against before updating; any other mode brings the shift warning.
constexpr int kModeShiftClosed = 4;
} // namespace

TfmFirmwareUpdate::TfmFirmwareUpdate(QWidget* parent)
    : TPage(parent), ui(std::make_unique<Ui::TfmFirmwareUpdate>()) {
    ui->setupUi(this);
    FTimer.setInterval(kPollMs);
    connect(&FTimer, &QTimer::timeout, this, &TfmFirmwareUpdate::TimerTick);
    connect(ui->btnOpenFile, &QPushButton::clicked, this, [this] { btnOpenFileClick(); });
    ConnectButton(ui->btnStartUpdate, [this] { btnStartUpdateClick(); });
    ConnectButton(ui->btnCancelUpdate, [] { Driver().CancelFirmwareUpdate(); });
}

TfmFirmwareUpdate::~TfmFirmwareUpdate() = default;

void TfmFirmwareUpdate::btnOpenFileClick() {
    QFileDialog dlgOpen(this);
    dlgOpen.setObjectName(QStringLiteral("dlgOpen"));
    dlgOpen.setAcceptMode(QFileDialog::AcceptOpen);
    dlgOpen.setNameFilters({QStringLiteral("*.bin"), QStringLiteral("*.*")});
    dlgOpen.setDefaultSuffix(QStringLiteral("bin"));
    const QString file =
        ExecFileDialog(dlgOpen, QStringLiteral("Firmware"), ui->edtFileName->text());
    if (!file.isEmpty())
        ui->edtFileName->setText(file);
}

void TfmFirmwareUpdate::btnStartUpdateClick() {
    TDriver& d = Driver();
    auto ask = [this](const QString& text) {
        // Cancel throws EAbort, so no later check and no update run.
        if (!Service::AskOkCancel(this, text))
            throw EAbort();
    };
    // A device error ends the handler; a positive code skips the step's check.
    int code = d.GetECRStatus();
    if (code < 0)
        Check(code);
    if (code == 0) {
        switch (d.PortNumber()) {
        case kPortRs232:
            ask(Tr("Данный тип подключения не поддерживает прошивку по dfu.\r\nВыберите xmodem "
                   "или подключите аппарат по USB.\r\nВсе равно продолжить?"));
            break;
        case kPortControlModule: {
            // Reads row 1, field 1 of the control module table. A positive read code or a nonzero
            // field picks the text naming MicroUSB or an SD card first; a zero field picks the
            // other wording.
            d.SetTableNumber(Ledgra::kControlModuleTable);
            d.SetRowNumber(1);
            d.SetFieldNumber(1);
            const int table = d.ReadTable();
            if (table < 0)
                Check(table);
            if (table > 0 || d.ValueOfFieldInteger() != 0)
                ask(Tr("Данный тип подключения не поддерживает прошивку по dfu.\r\nСледует "
                       "подключиться к УМ напрямую по MicroUSB\r\nили установите карту "
                       "памяти\r\nи прошейте через меню \"10. Сервис - SD-Карта\".\r\nВсе равно "
                       "продолжить?"));
            else
                ask(Tr("Данный тип подключения не поддерживает прошивку по dfu.\r\nПрошейте "
                       "через меню \"10. Сервис - SD-Карта\r\nили подключите напрямую к УМ "
                       "кабель MicroUSB\r\nВсе равно продолжить?"));
            break;
        }
        default:
            break;
        }
    }
    code = d.FNGetVersion();
    if (code < 0)
        Check(code);
    // The FFD 1.2 warning depends on the version string read just above.
    if (code == 0 && !Service::IsFNCompatibleToFFD12(d.FNSoftVersion()))
        ask(Tr("Установленная в ККТ версия ФН скорее всего\r\nнесовместима c прошивкой для ФФД "
               "1.2.\r\nЕсли вы пытаетесь установить прошивку \r\nдля ФФД 1.2, то это может "
               "привести к \r\nблокировке ККТ.\r\nВы уверены, что хотите продолжить?"));
    // Status is read again, and the mode is trusted only when this call returns 0.
    code = d.GetECRStatus();
    if (code < 0)
        Check(code);
    if (code == 0 && d.ECRMode() != kModeShiftClosed)
        ask(Tr("Смена не закрыта. Продолжить?"));
    // The combo box index itself is passed as the update method.
    d.SetUpdateFirmwareMethod(ui->cbUpdateMethod->currentIndex());
    d.SetFileName(ui->edtFileName->text());
    d.UpdateFirmware();
    // UpdateFirmware's code is not checked here. Polling starts once it returns, and TimerTick
    // stops the timer at the first status other than Running.
    FTimer.start();
}

void TfmFirmwareUpdate::TimerTick() {
    TDriver& d = Driver();
    const int status = d.UpdateFirmwareStatus();
    // The final status, the one that stops the timer, is shown too.
    ui->edtUpdateStatus->setText(
        QStringLiteral("%1, %2").arg(status).arg(d.UpdateFirmwareStatusMessage()));
    if (status != Ledgra::FirmwareStatus::Running)
        FTimer.stop();
}
