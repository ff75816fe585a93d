/*
 * Sends typed hex commands to the register, scans command codes 0 to 255 for ones it refuses, and
 * pings a URL from the register. Each action sets the driver's input properties first and then
 * makes the call that uses them.
 */
#include "pages/periph/fmuCommand.h"

#include "driver/DeviceFacts.h"
#include "driver/ResultCodes.h"
#include "driver/untDriver.h"
#include "platform/Translation.h"
#include "ui_fmuCommand.h"

#include <QCoreApplication>
#include <QPointer>

namespace {
constexpr int kFirstCode = 0;
constexpr int kLastCode = 255;

// "%.2x": two lower-case digits; a negative number as its 32-bit two's
// complement.
QString Hex2(int value) {
    // For example, 10 gives "0a" and 255 gives "ff". A negative result code such as -1 gives
    // "ffffffff", which is the form errors take in the memo.
    return QStringLiteral("%1").arg(quint32(value), 2, 16, QLatin1Char('0'));
}
} // namespace

TfmCommand::TfmCommand(QWidget* parent) : TPage(parent), ui(std::make_unique<Ui::TfmCommand>()) {
    ui->setupUi(this);
    ConnectButton(ui->btnSend, [this] { btnSendClick(); });
    ConnectButton(ui->btnUnsupported, [this] { btnUnsupportedClick(); });
    ConnectButton(ui->btnPing, [this] { btnPingClick(); });
}

TfmCommand::~TfmCommand() = default;

void TfmCommand::btnSendClick() {
    TDriver& d = Driver();
    d.SetBinaryConversion(1);
    d.SetTransferBytes(ui->edtCommand->text());
    d.ExchangeBytes();
    // Also after a failed exchange: what the driver holds then.
    ui->edtAnswer->setText(d.TransferBytes());
}

void TfmCommand::btnUnsupportedClick() {
    ui->Memo->clear();
    ui->Memo->appendPlainText(Tr("Неподдерживаемые команды"));
    const QPointer<TfmCommand> self(this);
    // Each code goes out alone. A NotSupported answer adds the code to the list, and any negative
    // result ends the scan with that result written in hex.
    for (int code = kFirstCode; code <= kLastCode; ++code) {
        if (code == Ledgra::RawCommand::kScanSkipped)
            continue;
        TDriver& d = Driver();
        d.SetBinaryConversion(1);
        d.SetTransferBytes(Hex2(code));
        const int r = d.ExchangeBytes();
        if (r == int(RC::NotSupported))
            ui->Memo->appendPlainText(Hex2(code));
        if (r < 0) {
            ui->Memo->appendPlainText(QStringLiteral("Error: ") + Hex2(r));
            return;
        }
        // Lets the window repaint and take clicks between commands. A click may close the page, so
        // the QPointer is checked before the next code.
        QCoreApplication::processEvents();
        // The window may have gone meanwhile: nothing left to write to.
        if (!self)
            return;
    }
}

void TfmCommand::btnPingClick() {
    TDriver& d = Driver();
    d.SetURL(ui->edtURL->text());
    Check(d.Ping());
    ui->edtPingResult->setText(QString::number(d.PingResult()));
    ui->edtPingTime->setText(QString::number(d.PingTime()));
}
